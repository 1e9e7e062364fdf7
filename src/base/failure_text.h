#pragma once

#include <string>

// The words of a failure as a message line shows it, for every front that shows one.

// A text with its control characters escaped (\xHH), as messages show file names.
std::string printable(const std::string& text);
// "cannot WHAT 'PATH': WHY".
std::string cannotText(const char* what, const std::string& path, const std::string& why);

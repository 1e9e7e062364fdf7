#pragma once

#include <ostream>
#include <string>

// wavfx-cli's lines on standard error: one for each failure and each warning.

// A text with its control characters escaped (\xHH), as messages show file names.
std::string printable(const std::string& text);
// Whether warnings are left out (--quiet).
void setQuiet(bool quiet);
// One warning line on `err`, unless quiet.
void warn(std::ostream& err, const std::string& warning);
// "cannot WHAT 'PATH': WHY", as a failure line says it.
std::string cannotText(const char* what, const std::string& path, const std::string& why);
// One failure line on `err`.
void failure(std::ostream& err, const std::string& text);
// One line on `err` naming the file and the reason; returns the exit status 1.
int cannot(std::ostream& err, const char* what, const std::string& path, const std::string& why);

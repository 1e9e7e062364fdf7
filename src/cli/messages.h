#pragma once

#include "base/exit_status.h"
#include "base/failure_text.h"

#include <ostream>
#include <string>

// wavfx-cli's lines on standard error: one for each failure and each warning.

// Whether warnings are left out (--quiet).
void setQuiet(bool quiet);
// One warning line on `err`, unless quiet.
void warn(std::ostream& err, const std::string& warning);
// One failure line on `err`.
void failure(std::ostream& err, const std::string& text);
// One line on `err` naming the file and the reason; returns the status of a failure.
ExitStatus cannot(std::ostream& err, const char* what, const std::string& path,
                  const std::string& why);

#pragma once

#include <string>

// Values as JSON writes them.

// A quoted string, its quotes, backslashes, control characters and bytes that are not
// UTF-8 escaped.
std::string jsonString(const std::string& text);
// A number as short as it reads back the same; an infinity as 1e999 or -1e999 (past the
// largest double: infinity to JSON readers), NaN as null.
std::string jsonNumber(double value);
// A quoted name, or null when there is none.
std::string jsonName(const char* name);

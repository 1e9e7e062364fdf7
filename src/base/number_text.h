#pragma once

#include <string>

// A number as short as it can be written and still read back the same ("0.5", "-48",
// "1e-300"), whatever the locale.
std::string shortestNumber(double value);

// A count with its thousands grouped by commas ("3,214").
std::string groupedNumber(unsigned long long value);

// A size in bytes as people read it, in powers of 1000 ("240 bytes", "1.2 MB", "12.0 TB").
std::string byteSize(double bytes);

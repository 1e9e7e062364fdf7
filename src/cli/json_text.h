#pragma once

#include <string>

// Values as JSON writes them.

// A quoted string, its quotes, backslashes, control characters and bytes that are not
// UTF-8 escaped.
std::string jsonString(const std::string& text);
// A number as short as it reads back the same; null for one that is not finite, which
// JSON cannot hold (a number past the largest double is refused or changed by readers).
std::string jsonNumber(double value);
// A quoted name, or null when there is none.
std::string jsonName(const char* name);

// The members of one JSON object that hold measures, which may not be finite (the peak of
// silence is minus infinity, the mean of nothing NaN). Such a member is null, and the
// object's member "not_finite" says which it was of each: "inf", "-inf" or "nan".
class JsonMeasures {
  public:
    // "\"name\":value".
    std::string member(const char* name, double value);
    // ",\"not_finite\":{\"peak_db\":\"-inf\"}", or nothing when every member was finite.
    std::string notFinite() const;

  private:
    std::string notFinite_;
};

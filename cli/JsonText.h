#pragma once

#include <cmath>
#include <string>

namespace netrel::cli {

// A double as a JSON number in its shortest exact form; JSON has no NaN or infinity.
std::string JsonReal(double value);
// A reliability with 21 significant digits.
std::string JsonReliability(long double value);
// A probability for people: 17 significant digits, however small.
std::string Digits17(long double value);
// A string as a quoted JSON string.
std::string JsonString(const std::string& text);

}  // namespace netrel::cli

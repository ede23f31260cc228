#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace netrel {

// General real-to-text form for people: shortest form with up to 15 significant digits,
// a point as decimal separator ("0.5", "112", "0.88990020751953").
std::string FormatReal(double value);
// The shortest text that reads back as the same double ("0.1", "1e-07"), for files and
// machine-readable output.
std::string FormatShortest(double value);
// A reliability for machines: 21 significant digits, enough to tell two 80-bit values apart.
std::string FormatReal21(long double value);

// text without the blanks (white space) around it.
std::string_view TrimBlanks(std::string_view text);

// Text of a field to an integer; blanks around it are allowed. Raises the conversion error
// naming the field when the text is not a whole number.
long long ParseInteger(std::string_view text, const std::string& field);
// Text of a field to an unsigned 16-bit value: the conversion error as above, then the range
// error "field: 70000 is outside 0..65535".
std::uint16_t ParseU16(std::string_view text, const std::string& field);
// Text of a field to a real. Either a point or a comma is accepted as the decimal separator.
double ParseReal(std::string_view text, const std::string& field);

}  // namespace netrel

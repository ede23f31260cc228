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
// text with the ASCII capitals made small ("GraphML" to "graphml").
std::string Lower(std::string_view text);
// Text from outside (a file, a name, a path) as a message shows it: in single quotes, on one
// line, control bytes and bytes that are not valid UTF-8 written as \xNN, cut after
// maxBytes bytes with "...".
std::string QuotedText(std::string_view text, std::size_t maxBytes = 60);
// The length of the UTF-8 character that begins text, 0 when text does not begin with one
// that may be shown (invalid or overlong sequences, surrogates, C1 control characters).
std::size_t Utf8SequenceLength(std::string_view text);
// The same escapes without the quotes and without cutting: a path or a name that must stay
// whole but cannot be allowed to break a line or send escape sequences to a terminal.
std::string EscapedText(std::string_view text);

// The number rule of the whole program: files, command-line options and the window's
// fields all read numbers through these functions.
//
// A real is, after blanks around it: an optional sign, decimal digits with at most one
// decimal point (at least one digit), and an optional exponent "e" or "E", an optional sign
// and digits. Nothing else: "nan", "inf", hexadecimal ("0x1p-3"), trailing text ("0.95abc")
// are the conversion error "field: 'text' is not a number". A number beyond the range of a
// double (1e400) or too close to 0 to hold (1e-400; subnormal values such as 4.9e-324 are
// held) is the range error that says so; a value outside lo..hi is the range error
// "field: text is outside lo..hi".
enum class DecimalMark {
  Point,         // files: "0,5" is no number there
  PointOrComma,  // fields and options a person types, where a locale may write "0,5"
};
double ReadRealNumber(std::string_view text, const std::string& field, double lo, double hi,
                      DecimalMark mark = DecimalMark::PointOrComma);
// A whole number: an optional '+', decimal digits ("-0" is 0). "1.5", "0x10", "1e3" are the
// conversion error "field: 'text' is not a whole number"; outside lo..hi the range error.
std::uint64_t ReadWholeNumber(std::string_view text, const std::string& field, std::uint64_t lo,
                              std::uint64_t hi);

// A probability and its complement, each rounded once from the exact decimal the text wrote:
// "0.999999" gives value 0.999999 and complement 1e-6 exactly, where 1 - 0.999999 in binary
// is 1.0000000000287557e-06.
struct Probability {
  double value = 0;
  double complement = 1;
};
// A real by the rule above (a point only) in 0..1, the decimal itself checked against 1
// ("1.00000000000000000001" is above 1 though it rounds to 1).
Probability ReadProbability(std::string_view text, const std::string& field);

}  // namespace netrel

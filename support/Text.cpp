#include "support/Text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "support/Errors.h"

namespace netrel {

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

namespace {

// The length of the valid UTF-8 sequence that starts text, 0 when none does. Overlong forms,
// surrogates and code points above U+10FFFF are not valid.
std::size_t Utf8Length(std::string_view text) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(0);
  std::size_t length = 0;
  unsigned lowest = 0, cp = 0;
  if (first < 0x80) return 1;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2, lowest = 0x80, cp = first & 0x1Fu;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3, lowest = 0x800, cp = first & 0x0Fu;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4, lowest = 0x10000, cp = first & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return 0;
    cp = (cp << 6) | (byte(i) & 0x3Fu);
  }
  if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  // C1 control characters move terminals as the C0 ones do.
  if (cp >= 0x80 && cp <= 0x9F) return 0;
  return length;
}

void AppendEscaped(std::string& out, std::string_view text, std::size_t maxBytes) {
  std::size_t i = 0;
  while (i < text.size() && i < maxBytes) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c >= 0x20 && c != 0x7f ? Utf8Length(text.substr(i)) : 0;
    if (length > 0) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
      ++i;
    }
  }
  if (i < text.size()) out += "...";
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text) {
  return text.empty() ? 0 : Utf8Length(text);
}

std::string QuotedText(std::string_view text, std::size_t maxBytes) {
  std::string shown = "'";
  AppendEscaped(shown, text, maxBytes);
  return shown + "'";
}

std::string EscapedText(std::string_view text) {
  std::string shown;
  AppendEscaped(shown, text, text.size());
  return shown;
}

// to_chars, unlike printf, ignores the C locale, which a window may have set to one with a
// decimal comma.
std::string FormatReal(double value) {
  char buffer[64];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15).ptr;
  return std::string(buffer, end);
}

std::string FormatShortest(double value) {
  char buffer[32];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

std::string FormatReal21(long double value) {
  char buffer[80];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 21).ptr;
  return std::string(buffer, end);
}

namespace {

[[noreturn]] void NotA(std::string_view text, const std::string& field, const char* kind) {
  throw ConversionError(field + ": " + QuotedText(text) + " is not " + kind);
}

[[noreturn]] void Outside(const std::string& field, std::string_view text,
                          const std::string& range) {
  throw RangeError(field + ": " + EscapedText(text.substr(0, 60)) +
                   (text.size() > 60 ? "..." : "") + " is outside " + range);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A real's text taken apart: value = sign 0.digits x 10^exponent, digits without leading or
// trailing zeros (empty for zero).
struct Decimal {
  bool negative = false;
  std::string digits;
  long long exponent = 0;
};

// Whether t follows the rule; the parts when it does. Exponents are kept to a size where the
// value is far beyond any double either way.
bool SplitDecimal(std::string_view t, Decimal& d) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) d.negative = t[i++] == '-';
  std::string mantissa;
  long long pointAt = -1;
  bool anyDigit = false;
  for (; i < t.size(); ++i) {
    if (IsDigit(t[i])) {
      anyDigit = true;
      mantissa += t[i];
    } else if (t[i] == '.' && pointAt < 0) {
      pointAt = static_cast<long long>(mantissa.size());
    } else {
      break;
    }
  }
  if (!anyDigit) return false;
  if (pointAt < 0) pointAt = static_cast<long long>(mantissa.size());
  long long written = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool minus = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) minus = t[i++] == '-';
    if (i == t.size()) return false;
    for (; i < t.size() && IsDigit(t[i]); ++i) {
      written = std::min<long long>(written * 10 + (t[i] - '0'), 1'000'000'000);
    }
    if (minus) written = -written;
  }
  if (i != t.size()) return false;
  const std::size_t first = mantissa.find_first_not_of('0');
  if (first == std::string::npos) return true;  // zero
  const std::size_t last = mantissa.find_last_not_of('0');
  d.digits = mantissa.substr(first, last - first + 1);
  d.exponent = pointAt - static_cast<long long>(first) + written;
  return true;
}

// The double nearest to d (from_chars rounds once, correctly); false beyond the range.
bool DecimalValue(const Decimal& d, double& value, bool& tiny) {
  tiny = false;
  if (d.digits.empty()) {
    value = d.negative ? -0.0 : 0.0;
    return true;
  }
  // 0.digits x 10^exponent lies in [10^(exponent-1), 10^exponent).
  if (d.exponent > 310) return false;
  if (d.exponent < -330) {
    tiny = true;
    return false;
  }
  const std::string text =
      std::string(d.negative ? "-" : "") + "0." + d.digits + "e" + std::to_string(d.exponent);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || value == 0 || !std::isfinite(value)) {
    tiny = d.exponent < 0;
    return false;
  }
  return true;
}

}  // namespace

double ReadRealNumber(std::string_view text, const std::string& field, double lo, double hi,
                      DecimalMark mark) {
  const std::string_view t = TrimBlanks(text);
  std::string normalised(t);
  if (mark == DecimalMark::PointOrComma) {
    std::replace(normalised.begin(), normalised.end(), ',', '.');
  }
  Decimal d;
  if (!SplitDecimal(normalised, d)) NotA(t, field, "a number");
  double value = 0;
  bool tiny = false;
  if (!DecimalValue(d, value, tiny)) {
    throw RangeError(field + ": " + EscapedText(t.substr(0, 60)) +
                     (tiny ? " is too close to 0 to hold (a double holds sizes down to 4.9e-324)"
                           : " is too large to hold (a double holds sizes up to 1.8e308)"));
  }
  if (!(value >= lo && value <= hi)) Outside(field, t, FormatReal(lo) + ".." + FormatReal(hi));
  return value;
}

std::uint64_t ReadWholeNumber(std::string_view text, const std::string& field, std::uint64_t lo,
                              std::uint64_t hi) {
  const std::string_view t = TrimBlanks(text);
  std::string_view digits = t;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (!digits.empty() && (digits.front() == '+' || negative)) digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsDigit)) {
    NotA(t, field, "a whole number");
  }
  const std::string range = std::to_string(lo) + ".." + std::to_string(hi);
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Too many digits for 64 bits, or a minus before anything but zero: outside every range here.
  if (ec == std::errc::result_out_of_range || (negative && value != 0)) Outside(field, t, range);
  if (value < lo || value > hi) Outside(field, t, range);
  return value;
}

Probability ReadProbability(std::string_view text, const std::string& field) {
  const std::string_view t = TrimBlanks(text);
  Probability p;
  p.value = ReadRealNumber(t, field, 0, 1, DecimalMark::Point);
  Decimal d;
  SplitDecimal(t, d);
  if (d.digits.empty()) return {0, 1};
  if (d.negative) Outside(field, t, "0..1");
  if (d.exponent >= 1) {
    // 1 written with more digits, or above 1 by less than a double can show.
    if (d.exponent > 1 || d.digits != "1") Outside(field, t, "0..1");
    return {1, 0};
  }
  // value = 0.F with F the digits after -exponent zeros; 1 - value = 0.G with G = 10^L - F,
  // written out digit by digit and rounded once.
  std::string f(static_cast<std::size_t>(-d.exponent), '0');
  f += d.digits;
  std::string g = "0.";
  g.reserve(f.size() + 2);
  const std::size_t last = f.find_last_not_of('0');  // f is not all zeros
  for (std::size_t i = 0; i < last; ++i) g += static_cast<char>('9' - f[i] + '0');
  g += static_cast<char>('9' - f[last] + '0' + 1);
  std::from_chars(g.data(), g.data() + g.size(), p.complement);
  return p;
}

}  // namespace netrel

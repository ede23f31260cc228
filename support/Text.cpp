#include "support/Text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "support/Checked.h"
#include "support/Errors.h"

namespace netrel {

namespace {

std::string_view Trim(std::string_view text) { return TrimBlanks(text); }

[[noreturn]] void NotA(std::string_view text, const std::string& field, const char* kind) {
  throw ConversionError(field + ": '" + std::string(text) + "' is not " + kind);
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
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

// The whole number of a field's text; false when it does not fit in 64 bits.
bool ReadInteger(std::string_view t, const std::string& field, long long& value) {
  std::string_view digits = t;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || end != digits.data() + digits.size()) NotA(t, field, "a whole number");
  return ec != std::errc::result_out_of_range;
}

}  // namespace

long long ParseInteger(std::string_view text, const std::string& field) {
  const std::string_view t = Trim(text);
  long long value = 0;
  if (!ReadInteger(t, field, value)) {
    throw RangeError(field + ": " + std::string(t) + " is outside " +
                     std::to_string(std::numeric_limits<long long>::min()) + ".." +
                     std::to_string(std::numeric_limits<long long>::max()));
  }
  return value;
}

std::uint16_t ParseU16(std::string_view text, const std::string& field) {
  const std::string_view t = Trim(text);
  long long value = 0;
  if (!ReadInteger(t, field, value)) {
    throw RangeError(field + ": " + std::string(t) + " is outside 0..65535");
  }
  return CheckedU16(value, field);
}

double ParseReal(std::string_view text, const std::string& field) {
  const std::string_view t = Trim(text);
  std::string normalised(t);
  for (char& c : normalised) {
    if (c == ',') c = '.';
  }
  std::string_view digits = normalised;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || end != digits.data() + digits.size() || ec != std::errc() ||
      !std::isfinite(value)) {
    NotA(t, field, "a number");
  }
  return value;
}

}  // namespace netrel

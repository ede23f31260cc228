#include "cli/JsonText.h"

#include <cstdio>

#include "support/Text.h"

namespace netrel::cli {

std::string JsonReal(double value) { return std::isfinite(value) ? FormatShortest(value) : "null"; }

std::string JsonReliability(long double value) {
  return std::isfinite(value) ? FormatReal21(value) : "null";
}

std::string Digits17(long double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17Lg", value);
  return text;
}

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    char escaped[16];
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
      ++i;
    } else if (c < 0x20 || c == 0x7f) {
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      quoted += escaped;
      ++i;
    } else if (const std::size_t length = Utf8SequenceLength(std::string_view(text).substr(i))) {
      quoted.append(text, i, length);
      i += length;
    } else {
      // JSON text is UTF-8: a byte that is not part of a character is written as the text
      // \xNN, as messages show it.
      std::snprintf(escaped, sizeof escaped, "\\\\x%02x", c);
      quoted += escaped;
      ++i;
    }
  }
  return quoted + "\"";
}

}  // namespace netrel::cli

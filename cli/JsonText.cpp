#include "cli/JsonText.h"

#include <cstdio>

#include "support/Text.h"

namespace netrel::cli {

std::string JsonReal(double value) { return std::isfinite(value) ? FormatShortest(value) : "null"; }

std::string JsonReliability(long double value) {
  return std::isfinite(value) ? FormatReal21(value) : "null";
}

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
      quoted += escaped;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

}  // namespace netrel::cli

/*
 * Turns one JSON text into a tree of values that own their data, by recursive descent. ParseJson
 * sets a JsonReader over the text; Document reads one value, and Value calls itself for the
 * members of objects and arrays. The methods share the position at_, which moves forward as text
 * is consumed. Malformed input that they detect is thrown as std::runtime_error with that
 * position.
 */
#pragma once

#include <cctype>
#include <charconv>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace netrel::testing {

// A small JSON reader for checking what the commands print: enough for their objects,
// arrays, numbers, strings, true, false and null (no \u escapes beyond ASCII).
struct Json {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> fields;

  // A missing key and a value that is not an object throw alike, so a test stops with the key's
  // name instead of comparing a default.
  const Json& operator[](const std::string& key) const {
    const auto it = fields.find(key);
    if (kind != kObject || it == fields.end()) throw std::runtime_error("no field " + key);
    return it->second;
  }
  const Json& operator[](std::size_t i) const { return items.at(i); }
  std::size_t size() const { return kind == kObject ? fields.size() : items.size(); }
  bool Has(const std::string& key) const { return fields.count(key) > 0; }
};

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  Json Document() {
    Json value = Value();
    Blank();
    if (at_ != text_.size()) Fail("text after the value");
    return value;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("JSON at " + std::to_string(at_) + ": " + what);
  }
  void Blank() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  bool Take(char c) {
    Blank();
    if (at_ < text_.size() && text_[at_] == c) return ++at_, true;
    return false;
  }
  void Expect(char c) {
    if (!Take(c)) Fail(std::string("expected '") + c + "'");
  }
  // The caller keeps at_ within the text, as substr throws past its end. The word's own end is not
  // checked: "trueish" reads as true, then Document fails at position 4.
  bool Word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  std::string String() {
    Expect('"');
    std::string out;
    while (at_ < text_.size() && text_[at_] != '"') {
      // The character after a backslash is copied without being tested, so an escaped quote does
      // not end the string.
      if (text_[at_] == '\\') ++at_;
      out += text_[at_++];
    }
    Expect('"');
    return out;
  }
  Json Value() {
    Json v;
    Blank();
    if (at_ >= text_.size()) Fail("unexpected end");
    const char c = text_[at_];
    if (c == '{') {
      v.kind = Json::kObject;
      ++at_;
      if (!Take('}')) {
        do {
          const std::string key = String();
          Expect(':');
          // A repeated key keeps its last value.
          v.fields[key] = Value();
        } while (Take(','));
        Expect('}');
      }
    } else if (c == '[') {
      v.kind = Json::kArray;
      ++at_;
      if (!Take(']')) {
        do v.items.push_back(Value());
        while (Take(','));
        Expect(']');
      }
    } else if (c == '"') {
      v.kind = Json::kString;
      v.text = String();
    } else if (Word("true")) {
      v.kind = Json::kBool;
      v.boolean = true;
    } else if (Word("false")) {
      v.kind = Json::kBool;
    } else if (Word("null")) {
      v.kind = Json::kNull;
    } else {
      v.kind = Json::kNumber;
      // The end pointer bounds the read, so the view needs no terminating zero. From "12, 3" it
      // reads 12, and at_ moves on by 2 to the comma.
      const auto [end, ec] =
          std::from_chars(text_.data() + at_, text_.data() + text_.size(), v.number);
      if (ec != std::errc()) Fail("not a value");
      at_ = static_cast<std::size_t>(end - text_.data());
    }
    return v;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

inline Json ParseJson(std::string_view text) { return JsonReader(text).Document(); }

}  // namespace netrel::testing

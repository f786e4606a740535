// A small JSON reader for tests that compare with reference readings made by
// outside tools (strings, numbers as text, arrays, objects, null).
#pragma once

#include "foundation/QVCodepage.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Parsed value: a string's decoded content, or a number's or literal's characters as written, go
// in text; arrays fill items, objects fill members.
struct Json {
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> members;
  const Json &operator[](const std::string &key) const {
    // One shared Null for every missing key, so chained lookups such as j["a"]["b"] on absent keys
    // give Null instead of throwing.
    static const Json none;
    const auto it = members.find(key);
    return it == members.end() ? none : it->second;
  }
};

class JsonReader {
public:
  explicit JsonReader(std::string_view text) : text_(text) {}
  // Recursive descent from pos_; at() throws std::out_of_range when the text ends mid-value.
  Json Read() {
    Skip();
    Json value;
    const char c = text_.at(pos_);
    if (c == '{') {
      value.kind = Json::Object;
      ++pos_;
      for (Skip(); text_.at(pos_) != '}'; Skip()) {
        Skip();
        // Keys are read as full values and only their text is kept; the ':' after them is skipped
        // unchecked.
        std::string key = Read().text;
        Skip();
        ++pos_; // ':'
        value.members[key] = Read();
        Skip();
        // The comma is optional, so a trailing comma before '}' or ']' is accepted too.
        if (text_.at(pos_) == ',') ++pos_;
      }
      ++pos_;
    } else if (c == '[') {
      value.kind = Json::Array;
      ++pos_;
      for (Skip(); text_.at(pos_) != ']'; Skip()) {
        value.items.push_back(Read());
        Skip();
        if (text_.at(pos_) == ',') ++pos_;
      }
      ++pos_;
    } else if (c == '"') {
      value.kind = Json::String;
      for (++pos_; text_.at(pos_) != '"'; ++pos_) {
        if (text_[pos_] != '\\') {
          value.text += text_[pos_];
          continue;
        }
        const char e = text_.at(++pos_);
        if (e == 'u') {
          std::uint32_t cp = std::stoul(std::string(text_.substr(pos_ + 1, 4)), nullptr, 16);
          pos_ += 4;
          if (cp >= 0xD800 && cp < 0xDC00 && text_.substr(pos_ + 1, 2) == "\\u") {
            const std::uint32_t low =
                std::stoul(std::string(text_.substr(pos_ + 3, 4)), nullptr, 16);
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            pos_ += 6;
          }
          AppendUtf8(value.text, cp);
        } else {
          value.text += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
        }
      }
      ++pos_;
    } else if (text_.substr(pos_, 4) == "null") {
      pos_ += 4;
    } else {
      // true and false also match this set and come back as Number with their text.
      value.kind = Json::Number;
      while (pos_ < text_.size() && std::strchr("+-.0123456789eEtruefals", text_[pos_]))
        value.text += text_[pos_++];
    }
    return value;
  }

private:
  void Skip() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
      ++pos_;
  }
  // Only a view: the text must outlive the reader.
  std::string_view text_;
  std::size_t pos_ = 0;
};

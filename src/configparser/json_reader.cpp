/*
 * Moves a single position forward over JSON text: Peek judges a value by its first byte alone, and
 * the other calls consume what stands there. Nothing is validated here, since the calls rely on
 * CheckJsonSyntax having accepted the content; the tests for the end merely keep reads inside it.
 * To walk an object, a caller runs BeginObject, then NextMember until it returns false, and
 * consumes exactly one value after each true.
 */
#include "configparser/json_reader.h"

#include <cstdint>

#include "configparser/json_string.h"
#include "configparser/json_syntax.h"

namespace trellisk::configparser {

std::string_view JsonKindName(JsonKind kind) {
  switch (kind) {
    case JsonKind::kNull:
      return "null";
    case JsonKind::kBool:
      return "bool";
    case JsonKind::kNumber:
      return "number";
    case JsonKind::kString:
      return "string";
    case JsonKind::kArray:
      return "array";
    case JsonKind::kObject:
      return "object";
  }
  return "";
}

void JsonReader::SkipWhiteSpace() {
  while (!AtEnd() && IsJsonWhiteSpace(in_[pos_])) ++pos_;
}

JsonKind JsonReader::Peek() {
  SkipWhiteSpace();
  if (AtEnd()) return JsonKind::kNull;
  switch (in_[pos_]) {
    case '{':
      return JsonKind::kObject;
    case '[':
      return JsonKind::kArray;
    case '"':
      return JsonKind::kString;
    case 't':
    case 'f':
      return JsonKind::kBool;
    case 'n':
      return JsonKind::kNull;
    default:
      // In checked content only a minus sign or a digit is left here.
      return JsonKind::kNumber;
  }
}

void JsonReader::SkipString() {
  ++pos_;
  while (!AtEnd()) {
    const char b = in_[pos_++];
    if (b == '"') return;
    // The escaped byte is passed unread, so \" does not end the string.
    if (b == '\\') ++pos_;
  }
  // A backslash as the last byte would leave pos_ one past the end.
  pos_ = in_.size();
}

void JsonReader::SkipValue() {
  SkipWhiteSpace();
  if (AtEnd()) return;
  const char first = in_[pos_];
  if (first == '"') {
    SkipString();
    return;
  }
  if (first == '{' || first == '[') {
    // The content is well formed, so counting brackets outside strings
    // finds the end; a counter is all the state any depth needs.
    uint64_t depth = 0;
    do {
      const char b = in_[pos_];
      if (b == '"') {
        SkipString();
        // SkipString has already moved pos_, so the step below must not run. In {"a":"}"} the
        // quoted brace is thus never counted.
        continue;
      }
      if (b == '{' || b == '[') ++depth;
      if (b == '}' || b == ']') --depth;
      ++pos_;
    } while (depth > 0 && !AtEnd());
    return;
  }
  // A number or a literal: runs to the next delimiter.
  while (!AtEnd()) {
    const char b = in_[pos_];
    if (b == ',' || b == '}' || b == ']' || IsJsonWhiteSpace(b)) return;
    ++pos_;
  }
}

void JsonReader::ReadString(std::string* text) {
  SkipWhiteSpace();
  if (AtEnd()) {
    text->clear();
    return;
  }
  DecodeJsonString(in_, &pos_, text);
}

std::string_view JsonReader::ReadNumber() {
  SkipWhiteSpace();
  const size_t start = pos_;
  SkipValue();
  return in_.substr(start, pos_ - start);
}

void JsonReader::BeginObject() {
  SkipWhiteSpace();
  if (!AtEnd()) ++pos_;
}

bool JsonReader::NextMember(std::string* key) {
  SkipWhiteSpace();
  // This comma follows the previous member's value, which must have been consumed in full.
  if (!AtEnd() && in_[pos_] == ',') {
    ++pos_;
    SkipWhiteSpace();
  }
  if (AtEnd() || in_[pos_] == '}') {
    if (!AtEnd()) ++pos_;
    key->clear();
    return false;
  }
  DecodeJsonString(in_, &pos_, key);
  SkipWhiteSpace();
  if (!AtEnd()) ++pos_;  // the colon
  return true;
}

}  // namespace trellisk::configparser

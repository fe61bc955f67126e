#ifndef TRELLISK_CONFIGPARSER_JSON_READER_H_
#define TRELLISK_CONFIGPARSER_JSON_READER_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace trellisk::configparser {

// The kinds of JSON value. true and false are both kBool.
enum class JsonKind { kNull, kBool, kNumber, kString, kArray, kObject };

// The word messages use for a kind: null, bool, number, string, array,
// object.
std::string_view JsonKindName(JsonKind kind);

// Reads a document that passed CheckJsonSyntax, value by value, front to
// back. The caller walks the structure it expects and skips the rest with
// SkipValue; the reader itself holds no stack, so no nesting depth costs
// native stack or memory. On content that did not pass the check results
// are unspecified, but nothing outside the content is read.
//
// Each value call expects a value to start at the current position
// (leading white space is skipped).
class JsonReader {
 public:
  explicit JsonReader(std::string_view checked) : in_(checked) {}

  // The kind of the value that starts here; consumes nothing.
  JsonKind Peek();
  // Consumes the value that starts here, nested values included, in time
  // linear in its length.
  void SkipValue();
  // Consumes a string and stores its decoded text (see DecodeJsonString).
  void ReadString(std::string* text);
  // Consumes a number and returns it as written.
  std::string_view ReadNumber();

  // Consumes the "{" of an object.
  void BeginObject();
  // Within an object: consumes the next member's key and colon, stores the
  // decoded key in `*key` and returns true, with the member's value due
  // next; or consumes the closing "}" and returns false.
  bool NextMember(std::string* key);

 private:
  bool AtEnd() const { return pos_ >= in_.size(); }
  void SkipWhiteSpace();
  // Moves past the string whose opening quote stands at pos_.
  void SkipString();

  std::string_view in_;
  size_t pos_ = 0;
};

}  // namespace trellisk::configparser

#endif  // TRELLISK_CONFIGPARSER_JSON_READER_H_

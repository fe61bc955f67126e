#ifndef TRELLISK_CONFIGPARSER_JSON_STRING_H_
#define TRELLISK_CONFIGPARSER_JSON_STRING_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace trellisk::configparser {

// Decodes the JSON string literal whose opening quote stands at in[*pos]
// into `*out` (replacing its content) and moves *pos past the closing
// quote. The literal must have passed CheckJsonSyntax; on other input the
// text is unspecified, but nothing outside `in` is read.
//
// Escapes are resolved; a \u escape of a high surrogate followed by a \u
// escape of a low surrogate gives the one character they encode. A \u
// escape of a surrogate that is not part of such a pair, and each byte that
// is not part of a valid UTF-8 sequence (overlong forms, encoded surrogates
// and code points above U+10FFFF included), become U+FFFD. All other bytes
// are kept as they are. Linear in the literal's length.
void DecodeJsonString(std::string_view in, size_t* pos, std::string* out);

}  // namespace trellisk::configparser

#endif  // TRELLISK_CONFIGPARSER_JSON_STRING_H_

#ifndef TRELLISK_CONFIGPARSER_JSON_SYNTAX_H_
#define TRELLISK_CONFIGPARSER_JSON_SYNTAX_H_

#include <string_view>

#include "platform/error.h"

namespace trellisk::configparser {

// Checks that `content` is exactly one JSON value (RFC 8259), with optional
// blanks, tabs, CRs and LFs around it, before anything is decoded. Absent on
// success. No depth or size limit: nesting is tracked on an explicit stack
// of one byte per open array or object, never by recursion.
//
// The first violation gives one of these texts:
//   "unexpected end of JSON input": the content is empty, white space only,
//     or ends inside a value;
//   "invalid character 'C' <context>": C is the offending byte and <context>
//     says where it stands ("looking for beginning of value", "after object
//     key", "in literal true (expecting 'r')", ...).
// The offending byte C is shown as the character whose code point equals the
// byte's value, UTF-8 encoded (0xEF shows as ï). A single quote shows as \',
// any other printable byte as itself (a backslash too: '\').
// Bytes that would show as nothing visible are written as escapes instead:
// tab, line feed and carriage return as \t, \n and \r; every other byte
// below 0x20, 0x7F to 0x9F, 0xA0 (no-break space) and 0xAD (soft hyphen) as
// \x followed by two lower-case hex digits, such as '\x01'.
Error CheckJsonSyntax(std::string_view content);

// The white space JSON allows around values and tokens: blank, tab, LF, CR.
inline bool IsJsonWhiteSpace(unsigned char b) {
  return b == ' ' || b == '\t' || b == '\n' || b == '\r';
}

}  // namespace trellisk::configparser

#endif  // TRELLISK_CONFIGPARSER_JSON_SYNTAX_H_

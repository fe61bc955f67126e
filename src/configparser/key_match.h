#ifndef TRELLISK_CONFIGPARSER_KEY_MATCH_H_
#define TRELLISK_CONFIGPARSER_KEY_MATCH_H_

#include <string_view>

namespace trellisk::configparser {

// True when `key`, a member key as the document spells it (UTF-8, escapes
// resolved), matches `declared`, a field's ASCII JSON key, ignoring the
// case of ASCII letters. Besides its two ASCII cases, a k of `declared`
// also matches U+212A KELVIN SIGN and an s also matches U+017F LATIN SMALL
// LETTER LONG S; no other character matches a letter, and every other
// character must be the same.
bool KeyMatchesIgnoringCase(std::string_view declared, std::string_view key);

}  // namespace trellisk::configparser

#endif  // TRELLISK_CONFIGPARSER_KEY_MATCH_H_

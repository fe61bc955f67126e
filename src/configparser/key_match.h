#ifndef TRELLISK_CONFIGPARSER_KEY_MATCH_H_
#define TRELLISK_CONFIGPARSER_KEY_MATCH_H_

#include <cstddef>
#include <string_view>

namespace trellisk::configparser {

// True when `key`, a member key as the document spells it (UTF-8, escapes
// resolved), matches `declared`, a field's ASCII JSON key, ignoring the
// case of ASCII letters. Besides its two ASCII cases, a k of `declared`
// also matches U+212A KELVIN SIGN and an s also matches U+017F LATIN SMALL
// LETTER LONG S; no other character matches a letter, and every other
// character must be the same.
bool KeyMatchesIgnoringCase(std::string_view declared, std::string_view key);

// The edit distance between `declared` and `key` once both are lower-cased
// (text::LowerCase): the fewest characters inserted, deleted or replaced
// to turn one into the other, so a swap of two neighbours counts as two. A
// byte that is not valid UTF-8 counts as one character. A distance above
// `limit` is returned as limit + 1.
size_t KeyDistanceIgnoringCase(std::string_view declared, std::string_view key, size_t limit);

}  // namespace trellisk::configparser

#endif  // TRELLISK_CONFIGPARSER_KEY_MATCH_H_

#include "configparser/key_match.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "text/lower_case.h"
#include "text/utf8.h"

namespace trellisk::configparser {
namespace {

constexpr std::string_view kKelvinSign = "\xE2\x84\xAA";  // U+212A
constexpr std::string_view kLongS = "\xC5\xBF";           // U+017F

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsAsciiLetter(char c) {
  const char lower = AsciiLower(c);
  return lower >= 'a' && lower <= 'z';
}

// The characters of `s` lower-cased; a byte that starts no valid sequence
// stands for itself, above every character.
std::u32string LowerCharacters(std::string_view s) {
  const std::string lower = text::LowerCase(s);
  std::u32string characters;
  for (std::string_view rest = lower; !rest.empty();) {
    char32_t c = 0;
    size_t length = text::DecodeUtf8(rest, &c);
    if (length == 0) {
      c = 0x110000 + static_cast<unsigned char>(rest.front());
      length = 1;
    }
    characters.push_back(c);
    rest.remove_prefix(length);
  }
  return characters;
}

}  // namespace

size_t KeyDistanceIgnoringCase(std::string_view declared, std::string_view key, size_t limit) {
  const std::u32string a = LowerCharacters(declared);
  const std::u32string b = LowerCharacters(key);
  const size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  if (gap > limit) return limit + 1;
  // One row of the usual table at a time: row[j] is the distance between
  // the first i characters of `a` and the first j of `b`.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return std::min(row[b.size()], limit + 1);
}

bool KeyMatchesIgnoringCase(std::string_view declared, std::string_view key) {
  size_t at = 0;
  for (const char d : declared) {
    if (at >= key.size()) return false;
    if (!IsAsciiLetter(d)) {
      if (key[at] != d) return false;
      ++at;
      continue;
    }
    const char lower = AsciiLower(d);
    if (AsciiLower(key[at]) == lower) {
      ++at;
    } else if (lower == 'k' && key.substr(at, kKelvinSign.size()) == kKelvinSign) {
      at += kKelvinSign.size();
    } else if (lower == 's' && key.substr(at, kLongS.size()) == kLongS) {
      at += kLongS.size();
    } else {
      return false;
    }
  }
  return at == key.size();
}

}  // namespace trellisk::configparser

#include "configparser/key_match.h"

#include <cstddef>

namespace trellisk::configparser {
namespace {

constexpr std::string_view kKelvinSign = "\xE2\x84\xAA";  // U+212A
constexpr std::string_view kLongS = "\xC5\xBF";           // U+017F

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsAsciiLetter(char c) {
  const char lower = AsciiLower(c);
  return lower >= 'a' && lower <= 'z';
}

}  // namespace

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

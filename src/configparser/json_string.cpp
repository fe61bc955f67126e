#include "configparser/json_string.h"

#include <cstdint>

#include "text/utf8.h"

namespace trellisk::configparser {
namespace {

using text::AppendUtf8;
using text::CombineSurrogates;
using text::IsHighSurrogate;
using text::IsLowSurrogate;
using text::kReplacementCharacter;

// Unsigned, because where char is signed a test such as "below 0x80" would hold for every byte.
unsigned char At(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }

int HexValue(unsigned char b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  return -1;
}

// The code unit of a "\uXXXX" escape at s[i], or -1 when there is none.
int32_t UnicodeEscape(std::string_view s, size_t i) {
  // The length test comes first, so that the six bytes of an escape can be read without leaving s.
  if (i + 6 > s.size() || s[i] != '\\' || s[i + 1] != 'u') return -1;
  int32_t unit = 0;
  for (size_t k = i + 2; k < i + 6; ++k) {
    const int digit = HexValue(At(s, k));
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

// The byte a one-letter escape "\<letter>" stands for.
char EscapedByte(char letter) {
  switch (letter) {
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    default:  // \" \\ \/
      return letter;
  }
}

// Resolves the "\uXXXX" escape at in[*pos], a valid one, and moves past
// it, and past the low surrogate's escape after a high surrogate's.
void AppendUnicodeEscape(std::string_view in, size_t* pos, int32_t unit, std::string* out) {
  *pos += 6;
  const auto code = static_cast<char32_t>(unit);
  if (IsHighSurrogate(code)) {
    const int32_t low = UnicodeEscape(in, *pos);
    if (low >= 0 && IsLowSurrogate(static_cast<char32_t>(low))) {
      *pos += 6;
      AppendUtf8(CombineSurrogates(code, static_cast<char32_t>(low)), out);
      return;
    }
    // An escape that follows is left to be decoded on its own.
    out->append(kReplacementCharacter);
    return;
  }
  if (IsLowSurrogate(code)) {
    out->append(kReplacementCharacter);
    return;
  }
  AppendUtf8(code, out);
}

// Resolves the escape at in[*pos] (its backslash) and moves past it.
void AppendEscape(std::string_view in, size_t* pos, std::string* out) {
  if (*pos + 1 >= in.size()) {
    *pos = in.size();
    return;
  }
  const char letter = in[*pos + 1];
  const int32_t unit = letter == 'u' ? UnicodeEscape(in, *pos) : -1;
  if (unit >= 0) {
    AppendUnicodeEscape(in, pos, unit, out);
    return;
  }
  // A "\u" without four hex digits is dropped with its letter.
  if (letter != 'u') out->push_back(EscapedByte(letter));
  *pos += 2;
}

}  // namespace

void DecodeJsonString(std::string_view in, size_t* pos, std::string* out) {
  out->clear();
  size_t i = *pos + 1;
  while (i < in.size()) {
    // Copy a run of plain ASCII in one piece.
    const size_t run = i;
    while (i < in.size() && At(in, i) < 0x80 && in[i] != '"' && in[i] != '\\') ++i;
    out->append(in, run, i - run);
    if (i >= in.size()) break;
    const unsigned char b = At(in, i);
    if (b == '"') {
      ++i;
      break;
    }
    if (b == '\\') {
      // Moves i forward in every case, so the loop cannot stall on an escape.
      AppendEscape(in, &i, out);
      continue;
    }
    char32_t ignored;
    const size_t length = text::DecodeUtf8(in.substr(i), &ignored);
    if (length == 0) {
      out->append(kReplacementCharacter);
      // Only one byte is given up, so a valid character right after a broken one is kept.
      ++i;
    } else {
      out->append(in, i, length);
      i += length;
    }
  }
  *pos = i;
}

}  // namespace trellisk::configparser

#include "text/lower_case.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>

namespace trellisk::text {
namespace {

// Every `stride`-th code point from `first` to `last` maps to itself plus
// `delta`.
struct CaseRange {
  char32_t first;
  char32_t last;
  std::uint8_t stride;
  std::int32_t delta;
};

constexpr CaseRange kLowerCaseRanges[] = {
#include "text/lower_case_table.inc"
};

constexpr bool RangesAreSorted() {
  for (size_t i = 1; i < std::size(kLowerCaseRanges); ++i) {
    if (kLowerCaseRanges[i - 1].last >= kLowerCaseRanges[i].first) return false;
  }
  return true;
}
static_assert(RangesAreSorted(), "the lookup below is a binary search");

char32_t SimpleLowerCase(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
  if (c > std::end(kLowerCaseRanges)[-1].last) return c;
  // First range that ends at or after `c`.
  const CaseRange* r =
      std::lower_bound(std::begin(kLowerCaseRanges), std::end(kLowerCaseRanges), c,
                       [](const CaseRange& range, char32_t value) { return range.last < value; });
  if (c < r->first || (c - r->first) % r->stride != 0) return c;
  return static_cast<char32_t>(static_cast<std::int32_t>(c) + r->delta);
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes the character that starts `s`. Returns its length in bytes and
// stores it in `*c`, or returns 0 when the first byte does not start a
// valid sequence: a stray continuation byte, an overlong form, an encoded
// surrogate, a value above U+10FFFF or a truncated sequence.
size_t DecodeUtf8(std::string_view s, char32_t* c) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = b(0);
  if (b0 < 0x80) {
    *c = b0;
    return 1;
  }
  if (b0 < 0xC2) return 0;  // continuation byte, or overlong 2-byte lead
  if (b0 < 0xE0) {
    if (s.size() < 2 || !IsContinuation(b(1))) return 0;
    *c = (char32_t{b0} & 0x1F) << 6 | (b(1) & 0x3F);
    return 2;
  }
  // The second byte's range rules out overlongs, surrogates and values
  // above U+10FFFF.
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (b0 == 0xE0) lo = 0xA0;
  if (b0 == 0xED) hi = 0x9F;
  if (b0 == 0xF0) lo = 0x90;
  if (b0 == 0xF4) hi = 0x8F;
  if (b0 > 0xF4 || s.size() < 2 || b(1) < lo || b(1) > hi) return 0;
  if (b0 < 0xF0) {
    if (s.size() < 3 || !IsContinuation(b(2))) return 0;
    *c = (char32_t{b0} & 0x0F) << 12 | char32_t{b(1) & 0x3Fu} << 6 | (b(2) & 0x3F);
    return 3;
  }
  if (s.size() < 4 || !IsContinuation(b(2)) || !IsContinuation(b(3))) return 0;
  *c = (char32_t{b0} & 0x07) << 18 | char32_t{b(1) & 0x3Fu} << 12 | char32_t{b(2) & 0x3Fu} << 6 |
       (b(3) & 0x3F);
  return 4;
}

void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    const char bytes[] = {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
    out->append(bytes, 2);
  } else if (c < 0x10000) {
    const char bytes[] = {static_cast<char>(0xE0 | c >> 12),
                          static_cast<char>(0x80 | (c >> 6 & 0x3F)),
                          static_cast<char>(0x80 | (c & 0x3F))};
    out->append(bytes, 3);
  } else {
    const char bytes[] = {
        static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
        static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    out->append(bytes, 4);
  }
}

constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";  // U+FFFD

bool IsAscii(std::string_view s) {
  unsigned char any = 0;
  for (char ch : s) any |= static_cast<unsigned char>(ch);
  return any < 0x80;
}

}  // namespace

void LowerCase(std::string_view s, std::string* out) {
  // Everything below writes into `*out` while reading `s`.
  if (std::less_equal<>()(out->data(), s.data()) &&
      std::less<>()(s.data(), out->data() + out->size())) {
    std::string copy(s);
    LowerCase(copy, out);
    return;
  }
  out->clear();
  if (IsAscii(s)) {
    out->assign(s);
    for (char& ch : *out) {
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + ('a' - 'A'));
    }
    return;
  }
  out->reserve(s.size());
  // Bytes from `copied` on are not in `*out` yet; unchanged runs are copied
  // in one go when something different has to be written.
  size_t copied = 0;
  bool changed = false;
  for (size_t i = 0; i < s.size();) {
    char32_t c = 0;
    const size_t length = DecodeUtf8(s.substr(i), &c);
    if (length == 0) {
      // Invalid bytes stay raw until the first character that changed.
      if (changed) {
        out->append(s.substr(copied, i - copied));
        out->append(kReplacementCharacter, 3);
        copied = i + 1;
      }
      ++i;
      continue;
    }
    const char32_t lower = SimpleLowerCase(c);
    if (lower != c) {
      out->append(s.substr(copied, i - copied));
      AppendUtf8(lower, out);
      copied = i + length;
      changed = true;
    }
    i += length;
  }
  out->append(s.substr(copied));
}

}  // namespace trellisk::text

#include "text/lower_case.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>

#include "text/utf8.h"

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

bool IsAscii(std::string_view s) {
  unsigned char any = 0;
  for (char ch : s) any |= static_cast<unsigned char>(ch);
  return any < 0x80;
}

// LowerCase of ASCII text.
void LowerCaseAscii(std::string_view s, std::string* out) {
  out->assign(s);
  for (char& ch : *out) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + ('a' - 'A'));
  }
}

// LowerCase of any other text, into an empty `*out`.
void LowerCaseUtf8(std::string_view s, std::string* out) {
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
        out->append(kReplacementCharacter);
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
    LowerCaseAscii(s, out);
  } else {
    LowerCaseUtf8(s, out);
  }
}

}  // namespace trellisk::text

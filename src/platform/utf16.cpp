#include "platform/utf16.h"

#include <cstddef>

#include "text/utf8.h"

namespace trellisk::platform {

namespace {

using text::AppendUtf8;

constexpr char16_t kReplacement = 0xFFFD;

// The allowed range of the second byte of a sequence led by `lead`, and the
// number of continuation bytes that follow the lead; 0 when `lead` starts no
// sequence. Surrogates (lead ED, second byte A0..BF) are allowed on purpose.
struct Lead {
  int continuations;
  unsigned char low;
  unsigned char high;
};

Lead ClassifyLead(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {1, 0x80, 0xBF};
  if (lead == 0xE0) return {2, 0xA0, 0xBF};  // no overlong forms
  if (lead >= 0xE1 && lead <= 0xEF) return {2, 0x80, 0xBF};
  if (lead == 0xF0) return {3, 0x90, 0xBF};  // no overlong forms
  if (lead >= 0xF1 && lead <= 0xF3) return {3, 0x80, 0xBF};
  if (lead == 0xF4) return {3, 0x80, 0x8F};  // nothing above U+10FFFF
  return {0, 0, 0};
}

void AppendUtf16(char32_t c, std::u16string* out) {
  if (c < 0x10000) {
    out->push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    const Lead kind = ClassifyLead(lead);
    if (kind.continuations == 0) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    char32_t c = lead & (0x3F >> kind.continuations);
    size_t taken = 1;
    for (; taken <= static_cast<size_t>(kind.continuations); ++taken) {
      if (i + taken >= text.size()) break;
      const auto b = static_cast<unsigned char>(text[i + taken]);
      const unsigned char low = taken == 1 ? kind.low : 0x80;
      const unsigned char high = taken == 1 ? kind.high : 0xBF;
      if (b < low || b > high) break;
      c = (c << 6) | (b & 0x3F);
    }
    if (taken <= static_cast<size_t>(kind.continuations)) {
      // A maximal subpart: the bytes that began a sequence, up to the byte
      // that broke it, which is then looked at afresh.
      out.push_back(kReplacement);
    } else {
      AppendUtf16(c, &out);
    }
    i += taken;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(c, &out);
  }
  return out;
}

}  // namespace trellisk::platform

#include "platform/utf16.h"

#include <cstddef>

#include "text/utf8.h"

namespace trellisk::platform {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

void AppendUtf16(char32_t c, std::u16string* out) {
  if (c < 0x10000) {
    out->push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const text::Utf8Sequence sequence =
        text::DecodeUtf8Sequence(utf8.substr(i), text::Surrogates::kKeep);
    if (sequence.valid) {
      AppendUtf16(sequence.c, &out);
    } else {
      out.push_back(kReplacement);
    }
    i += sequence.length;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (text::IsHighSurrogate(c) && i + 1 < utf16.size() && text::IsLowSurrogate(utf16[i + 1])) {
      c = text::CombineSurrogates(c, utf16[i + 1]);
      ++i;
    }
    text::AppendUtf8(c, &out);
  }
  return out;
}

}  // namespace trellisk::platform

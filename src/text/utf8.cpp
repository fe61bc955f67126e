#include "text/utf8.h"

namespace trellisk::text {
namespace {

// The sequence a lead byte starts: the continuation bytes that follow it,
// and the range its first continuation byte must fall in, which rules out
// overlong forms, values above U+10FFFF and, under Surrogates::kReject,
// surrogates. No continuations: the byte starts no sequence.
struct Lead {
  size_t continuations;
  unsigned char low;
  unsigned char high;
};

Lead ClassifyLead(unsigned char lead, Surrogates surrogates) {
  if (lead >= 0xC2 && lead <= 0xDF) return {1, 0x80, 0xBF};
  if (lead == 0xE0) return {2, 0xA0, 0xBF};
  if (lead == 0xED && surrogates == Surrogates::kReject) return {2, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {2, 0x80, 0xBF};
  if (lead == 0xF0) return {3, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {3, 0x80, 0xBF};
  if (lead == 0xF4) return {3, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

Utf8Sequence DecodeUtf8Sequence(std::string_view s, Surrogates surrogates) {
  const auto lead = static_cast<unsigned char>(s[0]);
  if (lead < 0x80) return {true, lead, 1};
  const Lead kind = ClassifyLead(lead, surrogates);
  if (kind.continuations == 0) return {false, 0, 1};
  char32_t c = lead & (0x3F >> kind.continuations);
  for (size_t taken = 1; taken <= kind.continuations; ++taken) {
    if (taken == s.size()) return {false, 0, taken};
    const auto b = static_cast<unsigned char>(s[taken]);
    const unsigned char low = taken == 1 ? kind.low : 0x80;
    const unsigned char high = taken == 1 ? kind.high : 0xBF;
    if (b < low || b > high) return {false, 0, taken};
    c = c << 6 | (b & 0x3F);
  }
  return {true, c, kind.continuations + 1};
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

}  // namespace trellisk::text

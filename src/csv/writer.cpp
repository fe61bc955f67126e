#include "csv/writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "text/utf8.h"
#include "text/white_space.h"

namespace trellisk::csv {
namespace {

// The bytes that put a cell in quotes wherever they stand.
constexpr std::array<bool, 256> kQuoteBytes = [] {
  std::array<bool, 256> bytes{};
  for (const unsigned char c : {',', '"', '\r', '\n'}) bytes[c] = true;
  return bytes;
}();

// Whether one of the `kCount` bytes at `p` is in kQuoteBytes.
template <size_t kCount>
bool AnyQuoteByte(const unsigned char* p) {
  bool found = false;
  for (size_t i = 0; i < kCount; ++i) found |= kQuoteBytes[p[i]];
  return found;
}

// Whether one of the `n` bytes at `src` is in kQuoteBytes; with `kCopy`, the
// bytes are copied to `dst` on the way. Most cells hold none, so every byte
// is looked at, without an early exit, in groups of eight or four where
// there are enough; the last group overlaps the one before it.
template <bool kCopy>
inline bool AnyQuoteByte(const char* src, size_t n, char* dst) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(src);
  if (n >= 8) {
    bool found = false;
    for (size_t i = 0; i + 8 < n; i += 8) {
      if constexpr (kCopy) std::memcpy(dst + i, src + i, 8);
      found |= AnyQuoteByte<8>(bytes + i);
    }
    if constexpr (kCopy) std::memcpy(dst + n - 8, src + n - 8, 8);
    found |= AnyQuoteByte<8>(bytes + n - 8);
    return found;
  }
  if (n >= 4) {
    if constexpr (kCopy) {
      std::memcpy(dst, src, 4);
      std::memcpy(dst + n - 4, src + n - 4, 4);
    }
    bool found = AnyQuoteByte<4>(bytes);
    found |= AnyQuoteByte<4>(bytes + n - 4);
    return found;
  }
  bool found = false;
  for (size_t i = 0; i < n; ++i) {
    if constexpr (kCopy) dst[i] = src[i];
    found |= kQuoteBytes[bytes[i]];
  }
  return found;
}

// The quoting that the start of a cell decides: white space there, or the
// exact cell "\.". `cell` is not empty.
inline bool StartForcesQuotes(std::string_view cell) {
  // White space starts with a byte up to 0x20 or from 0x80.
  const auto first = static_cast<unsigned char>(cell[0]);
  return ((first <= 0x20 || first >= 0x80) && text::StartsWithWhiteSpace(cell)) ||
         (first == '\\' && cell == "\\.");
}

}  // namespace

template <typename Cells>
Error Writer::WriteRecord(const Cells& cells) {
  if (failure_.present()) return failure_;
  const size_t count = cells.size();
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) Append(',');
    const std::string_view cell = cells[i];
    if (cell.empty()) continue;  // never quoted
    // The quoting rule: a byte of kQuoteBytes anywhere, or what
    // StartForcesQuotes says. A cell that fits the buffer is copied there
    // and checked in one go, and the copy stays unless it needs quotes.
    if (cell.size() <= kBufferSize - used_) {
      if (!AnyQuoteByte<true>(cell.data(), cell.size(), buffer_ + used_) &&
          !StartForcesQuotes(cell)) {
        used_ += cell.size();
        continue;
      }
    } else if (!AnyQuoteByte<false>(cell.data(), cell.size(), nullptr) &&
               !StartForcesQuotes(cell)) {
      AppendAcrossFlushes(cell);
      continue;
    }
    AppendQuoted(cell);
  }
  Append('\n');
  return failure_;
}

Error Writer::Write(std::span<const std::string_view> cells) { return WriteRecord(cells); }

Error Writer::Write(const Row& row) { return WriteRecord(row); }

void Writer::WriteSignature() { Append(text::kUtf8Signature); }

Error Writer::Flush() {
  if (used_ > 0) FlushBuffer();
  if (failure_.present()) return failure_;
  Error error = file_->Flush();
  if (error.present()) failure_ = std::move(error);
  return failure_;
}

void Writer::AppendQuoted(std::string_view cell) {
  Append('"');
  // Every quote goes out with the bytes before it, then once more.
  for (size_t quote; (quote = cell.find('"')) != std::string_view::npos;) {
    Append(cell.substr(0, quote + 1));
    Append('"');
    cell.remove_prefix(quote + 1);
  }
  Append(cell);
  Append('"');
}

void Writer::AppendAcrossFlushes(std::string_view bytes) {
  while (!bytes.empty()) {
    if (used_ == kBufferSize && !FlushBuffer()) return;
    const size_t n = std::min(bytes.size(), kBufferSize - used_);
    std::memcpy(buffer_ + used_, bytes.data(), n);
    used_ += n;
    bytes.remove_prefix(n);
  }
}

bool Writer::FlushBuffer() {
  const size_t n = std::exchange(used_, 0);
  if (failure_.present()) return false;
  Error error = file_->Write(std::string_view(buffer_, n));
  if (!error.present()) return true;
  failure_ = std::move(error);
  return false;
}

}  // namespace trellisk::csv

#include "csv/writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "text/utf8.h"
#include "text/white_space.h"

namespace trellisk::csv {
namespace {

// The bytes that put a cell in quotes wherever they stand.
constexpr bool IsQuoteByte(char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; }

// Not 0 when `word` may hold an IsQuoteByte byte: it flags every byte below
// 0x0E (CR, LF and rarer controls), quote and comma. v - n * 0x01.. sets a
// byte's high bit when it is below n (borrowing only then); a quote, or a
// comma (0x22 ^ 0x0E), is a zero after the xors. ~word drops bytes >= 0x80.
inline uint64_t QuoteByteMarks(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kBelow = kOnes * 0x0E;
  const uint64_t quote = word ^ (kOnes * '"');
  const uint64_t comma = quote ^ kBelow;
  return ((word - kBelow) | (quote - kOnes) | (comma - kOnes)) & ~word & (kOnes * 0x80);
}

// Copies the `n` bytes at `src` to `dst` while they are plain, and returns
// whether all of them surely hold no IsQuoteByte byte; most cells hold none.
// They go eight at a time, the last eight overlapping the ones before;
// fewer than eight as two overlapping halves of four, or one by one. On
// false, the bytes copied are to be written again.
inline bool CopyWhilePlain(const char* src, size_t n, char* dst) {
  uint64_t word;
  if (n >= 8) {
    for (size_t i = 0; i + 8 < n; i += 8) {
      std::memcpy(&word, src + i, 8);
      std::memcpy(dst + i, &word, 8);
      if (QuoteByteMarks(word) != 0) return false;
    }
    std::memcpy(&word, src + n - 8, 8);
    std::memcpy(dst + n - 8, &word, 8);
    return QuoteByteMarks(word) == 0;
  }
  if (n >= 4) {
    std::memcpy(&word, src, 4);
    std::memcpy(reinterpret_cast<char*>(&word) + 4, src + n - 4, 4);
    std::memcpy(dst, src, 4);
    std::memcpy(dst + n - 4, src + n - 4, 4);
    return QuoteByteMarks(word) == 0;
  }
  bool plain = true;
  for (size_t i = 0; i < n; ++i) plain &= !IsQuoteByte(dst[i] = src[i]);
  return plain;
}

// The quoting rule: an IsQuoteByte byte anywhere, white space at the
// start, or the exact cell "\.".
bool NeedsQuotes(std::string_view cell) {
  return std::any_of(cell.begin(), cell.end(), IsQuoteByte) || text::StartsWithWhiteSpace(cell) ||
         cell == "\\.";
}

// Whether the start of `cell` might call for quotes (white space, "\.").
inline bool StartMayNeedQuotes(std::string_view cell) {
  return !cell.empty() && (text::MayBoundWhiteSpace(cell[0]) || cell[0] == '\\');
}

// Hands `put` the bytes of `cell` in quotes, in pieces: the opening
// quote, the cell with every quote doubled, the closing quote.
template <typename Put>
void PutQuoted(std::string_view cell, Put put) {
  put("\"");
  for (;;) {
    const void* quote = std::memchr(cell.data(), '"', cell.size());
    if (quote == nullptr) break;
    // The quote goes out twice: once with the bytes before it, then alone.
    const size_t n = static_cast<const char*>(quote) - cell.data() + 1;
    put(cell.substr(0, n));
    put("\"");
    cell.remove_prefix(n);
  }
  put(cell);
  put("\"");
}

}  // namespace

void Writer::WriteCell(std::string_view cell) {
  // Most cells need no quotes and fit: the copy made while looking at them
  // stays.
  const size_t used = used_;
  char* const out = buffer_ + used;
  if (cell.size() < kBufferSize - used && !StartMayNeedQuotes(cell) &&
      CopyWhilePlain(cell.data(), cell.size(), out)) {
    out[cell.size()] = ',';
    used_ = used + cell.size() + 1;
  } else {
    WriteCellSlowly(cell);
  }
}

const Error& Writer::EndRecord() {
  // The record ends with a line feed in place of its last comma. A cell's
  // comma is the last byte it appends, after any flush, so a record with
  // cells ends in the buffer with it; one without leaves a line feed, the
  // signature or nothing there. (After a failure none of it reaches the
  // file.)
  if (used_ > 0 && buffer_[used_ - 1] == ',') {
    buffer_[used_ - 1] = '\n';
  } else {
    Append("\n");
  }
  return failure_;
}

const Error& Writer::Write(const Row& row) {
  for (const std::string_view cell : row) WriteCell(cell);
  return EndRecord();
}

void Writer::WriteSignature() { Append(text::kUtf8Signature); }

void Writer::WriteCellSlowly(std::string_view cell) {
  if (!NeedsQuotes(cell)) {
    Append(cell);
  } else if (2 * cell.size() + 2 < kBufferSize - used_) {
    // Quoted, it fits with its comma: it goes straight into the buffer.
    PutQuoted(cell, [this](std::string_view piece) {
      std::memcpy(buffer_ + used_, piece.data(), piece.size());
      used_ += piece.size();
    });
  } else {
    // A long cell goes through the buffer in pieces.
    PutQuoted(cell, [this](std::string_view piece) { Append(piece); });
  }
  Append(",");
}

void Writer::Append(std::string_view bytes) {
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

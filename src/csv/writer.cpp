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

// Eight (or four) bytes at once: the result is not 0 when `word` may hold
// an IsQuoteByte byte. It flags every byte below 0x0E (so CR and LF, and
// rarer control bytes too), every quote and every comma. Below the high
// bit, v - n * 0x01.. sets a byte's high bit exactly when that byte is
// below n, and borrows from the next byte only then; a quote or comma is a
// zero once xor-ed with itself. Bytes from 0x80 up are none of these, and
// the xor keeps their high bit: ~word masks them out of all three.
template <typename Word>
inline Word QuoteByteMarks(Word word) {
  constexpr Word kOnes = static_cast<Word>(0x0101010101010101u);
  const Word quote = word ^ (kOnes * '"');
  const Word comma = word ^ (kOnes * ',');
  return ((word - kOnes * 0x0E) | (quote - kOnes) | (comma - kOnes)) & ~word & (kOnes * 0x80);
}

// QuoteByteMarks of the word at `src + i`, which is copied to `dst + i`.
template <typename Word>
inline Word CopyMarks(const char* src, size_t i, char* dst) {
  Word word;
  std::memcpy(&word, src + i, sizeof word);
  std::memcpy(dst + i, &word, sizeof word);
  return QuoteByteMarks(word);
}

// Whether the `n` bytes at `src` may hold an IsQuoteByte byte; they are
// copied to `dst` on the way. Most cells hold none, so every byte is looked
// at without an early exit, a word at a time; the last word overlaps the
// one before it, and fewer than four bytes fill a word of letters.
inline bool CopyMayHoldQuoteByte(const char* src, size_t n, char* dst) {
  if (n >= 8) {
    uint64_t marks = 0;
    for (size_t i = 0; i + 8 < n; i += 8) marks |= CopyMarks<uint64_t>(src, i, dst);
    return (marks | CopyMarks<uint64_t>(src, n - 8, dst)) != 0;
  }
  if (n >= 4) return (CopyMarks<uint32_t>(src, 0, dst) | CopyMarks<uint32_t>(src, n - 4, dst)) != 0;
  uint32_t word = 0x61616161;
  for (size_t i = 0; i < n; ++i) word = word << 8 | static_cast<unsigned char>(dst[i] = src[i]);
  return QuoteByteMarks(word) != 0;
}

// The quoting rule: an IsQuoteByte byte anywhere, white space at the
// start, or the exact cell "\.".
bool NeedsQuotes(std::string_view cell) {
  return std::any_of(cell.begin(), cell.end(), IsQuoteByte) || text::StartsWithWhiteSpace(cell) ||
         cell == "\\.";
}

}  // namespace

template <typename Cells>
const Error& Writer::WriteRecord(size_t count, Cells cells) {
  if (failure_.present()) return failure_;
  // Kept in a local: the stores into buffer_ might change used_, as far as
  // the compiler knows.
  size_t used = used_;
  for (size_t i = 0; i < count; ++i) {
    const std::string_view cell = cells[i];
    const char end = i + 1 < count ? ',' : '\n';
    // Most cells fit the buffer with the byte after them, and need no
    // quotes by a look that may say yes wrongly but never no: they are
    // copied there while they are looked at, and the copy stays. The first
    // byte settles what the start of a cell could call for.
    if (cell.size() < kBufferSize - used &&
        !CopyMayHoldQuoteByte(cell.data(), cell.size(), buffer_ + used) &&
        (cell.empty() || (!text::MayBoundWhiteSpace(cell[0]) && cell[0] != '\\'))) {
      used += cell.size();
      buffer_[used++] = end;
      continue;
    }
    used_ = used;
    if (NeedsQuotes(cell)) {
      AppendQuoted(cell);
    } else {
      Append(cell);
    }
    Append(end);
    used = used_;
  }
  used_ = used;
  if (count == 0) Append('\n');
  return failure_;
}

const Error& Writer::Write(std::span<const std::string_view> cells) {
  return WriteRecord(cells.size(), cells.data());
}

const Error& Writer::Write(const Row& row) { return WriteRecord(row.size(), row.cells()); }

void Writer::WriteSignature() { Append(text::kUtf8Signature); }

const Error& Writer::Flush() {
  if (used_ > 0) FlushBuffer();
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
  failure_ = file_->Write(std::string_view(buffer_, n));
  return !failure_.present();
}

}  // namespace trellisk::csv

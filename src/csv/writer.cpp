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
// bit, v - n * 0x01.. sets a byte's high bit when that byte is below n, and
// borrows from the next byte only then; a quote is a zero once xor-ed with
// the quotes, and a comma (0x2C = 0x22 ^ 0x0E) once xor-ed with 0x0E too.
// Bytes from 0x80 up are none of these, and the xors keep their high bit:
// ~word masks them out of all three.
template <typename Word>
inline Word QuoteByteMarks(Word word) {
  constexpr Word kOnes = static_cast<Word>(0x0101010101010101u);
  constexpr Word kBelow = kOnes * 0x0E;
  const Word quote = word ^ (kOnes * '"');
  const Word comma = quote ^ kBelow;
  return ((word - kBelow) | (quote - kOnes) | (comma - kOnes)) & ~word & (kOnes * 0x80);
}

template <typename Word>
inline Word Load(const char* p) {
  Word word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

template <typename Word>
inline void Store(char* p, Word word) {
  std::memcpy(p, &word, sizeof word);
}

// Copies the `n` bytes at `src` to `dst` and returns whether they surely
// hold no IsQuoteByte byte; most cells hold none. They go a word at a time,
// the last word overlapping the one before it; fewer than eight as two
// overlapping halves, and fewer than four one by one.
inline bool CopyIfNoQuoteByte(const char* src, size_t n, char* dst) {
  if (n >= 8) {
    uint64_t marks = 0;
    for (size_t i = 0; i + 8 < n; i += 8) {
      const uint64_t word = Load<uint64_t>(src + i);
      Store(dst + i, word);
      marks |= QuoteByteMarks(word);
      if (marks != 0) return false;  // also keeps the loop a plain one
    }
    const uint64_t tail = Load<uint64_t>(src + n - 8);
    Store(dst + n - 8, tail);
    return QuoteByteMarks(tail) == 0;
  }
  if (n >= 4) {
    const uint32_t head = Load<uint32_t>(src);
    const uint32_t tail = Load<uint32_t>(src + n - 4);
    Store(dst, head);
    Store(dst + n - 4, tail);
    return (QuoteByteMarks(head) | QuoteByteMarks(tail)) == 0;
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

// Whether the start of `cell` might call for quotes: white space, or the
// backslash of "\.". Settled by the first byte for most cells.
inline bool StartMayNeedQuotes(std::string_view cell) {
  return !cell.empty() && (text::MayBoundWhiteSpace(cell[0]) || cell[0] == '\\');
}

// Writes `cell` at `out` by the quoting rule, for a cell that the quick
// look could not settle; returns the end. `out` has room for twice the
// cell and two bytes.
char* PutCellSlowly(std::string_view cell, char* out) {
  if (!NeedsQuotes(cell)) {
    if (!cell.empty()) std::memcpy(out, cell.data(), cell.size());
    return out + cell.size();
  }
  *out++ = '"';
  for (;;) {
    const void* quote = std::memchr(cell.data(), '"', cell.size());
    const size_t n = quote == nullptr ? cell.size() : static_cast<const char*>(quote) - cell.data();
    if (n > 0) std::memcpy(out, cell.data(), n);
    out += n;
    if (quote == nullptr) break;
    *out++ = '"';
    *out++ = '"';
    cell.remove_prefix(n + 1);
  }
  *out++ = '"';
  return out;
}

}  // namespace

template <typename Cells>
const Error& Writer::WriteRecord(size_t count, Cells cells) {
  if (failure_.present()) return failure_;
  // Where the next byte goes. The buffer is not changed through any other
  // name until the record is done, or a cell is written in pieces.
  char* out = buffer_ + used_;
  for (size_t i = 0; i < count; ++i) {
    const std::string_view cell = cells[i];
    // A cell goes straight into the buffer when it fits there quoted, with
    // the comma after it. Most need no quotes, and are copied while they
    // are looked at; the copy stays.
    if (2 * cell.size() + 3 > static_cast<size_t>(buffer_ + kBufferSize - out)) {
      used_ = out - buffer_;
      AppendLongCell(cell);
      out = buffer_ + used_;
      continue;
    }
    if (!StartMayNeedQuotes(cell) && CopyIfNoQuoteByte(cell.data(), cell.size(), out)) {
      out += cell.size();
    } else {
      out = PutCellSlowly(cell, out);
    }
    *out++ = ',';
  }
  used_ = out - buffer_;
  // The record ends with a line feed in place of its last comma.
  if (count == 0 || failure_.present()) {
    Append("\n");
  } else {
    buffer_[used_ - 1] = '\n';
  }
  return failure_;
}

// A cell that may not fit the buffer's room: it goes out in pieces, across
// flushes.
void Writer::AppendLongCell(std::string_view cell) {
  if (!NeedsQuotes(cell)) {
    Append(cell);
    Append(",");
    return;
  }
  Append("\"");
  // Every quote goes out with the bytes before it, then once more.
  for (size_t quote; (quote = cell.find('"')) != std::string_view::npos;) {
    Append(cell.substr(0, quote + 1));
    Append("\"");
    cell.remove_prefix(quote + 1);
  }
  Append(cell);
  Append("\",");
}

const Error& Writer::Write(std::span<const std::string_view> cells) {
  return WriteRecord(cells.size(), cells.data());
}

const Error& Writer::Write(const Row& row) { return WriteRecord(row.size(), row.cells()); }

void Writer::WriteSignature() { Append(text::kUtf8Signature); }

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

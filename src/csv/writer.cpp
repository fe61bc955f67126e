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

// Writes `cell` at `out` by the quoting rule and returns the end; `out`
// has room for twice the cell and two bytes.
char* PutByQuotingRule(std::string_view cell, char* out) {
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
void Writer::PutCells(Cells cell, Cells end) {
  // Where the next byte goes; used_ is brought up to date around Append.
  char* out = buffer_ + used_;
  for (; cell != end; ++cell) {
    const std::string_view text = *cell;
    // A cell that fits quoted, with its comma, goes straight in; most need
    // no quotes, and the copy made while looking at them stays.
    if (2 * text.size() + 3 > static_cast<size_t>(buffer_ + kBufferSize - out)) {
      // A long cell goes out through the buffer in pieces.
      used_ = out - buffer_;
      AppendByQuotingRule(text);
      Append(",");
      out = buffer_ + used_;
      continue;
    }
    if (!StartMayNeedQuotes(text) && CopyWhilePlain(text.data(), text.size(), out)) {
      out += text.size();
    } else {
      out = PutByQuotingRule(text, out);
    }
    *out++ = ',';
  }
  used_ = out - buffer_;
}

const Error& Writer::Write(std::span<const std::string_view> cells) {
  WriteCells(cells);
  return EndRecord();
}

const Error& Writer::Write(const Row& row) {
  if (failure_.present()) return failure_;
  record_has_cells_ = !row.empty();
  PutCells(row.begin(), row.end());
  return EndRecord();
}

void Writer::WriteCells(std::span<const std::string_view> cells) {
  if (failure_.present() || cells.empty()) return;
  PutCells(cells.begin(), cells.end());
  record_has_cells_ = true;
}

const Error& Writer::EndRecord() {
  // The record ends with a line feed in place of its last comma.
  if (!std::exchange(record_has_cells_, false) || failure_.present()) {
    Append("\n");
  } else {
    buffer_[used_ - 1] = '\n';
  }
  return failure_;
}

void Writer::WriteSignature() { Append(text::kUtf8Signature); }

void Writer::AppendByQuotingRule(std::string_view cell) {
  // PutByQuotingRule's rule, a piece at a time.
  if (!NeedsQuotes(cell)) {
    Append(cell);
    return;
  }
  Append("\"");
  for (;;) {
    const void* quote = std::memchr(cell.data(), '"', cell.size());
    if (quote == nullptr) break;
    // The quote goes out twice: once with the bytes before it, then alone.
    const size_t n = static_cast<const char*>(quote) - cell.data() + 1;
    Append(cell.substr(0, n));
    Append("\"");
    cell.remove_prefix(n);
  }
  Append(cell);
  Append("\"");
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

#include "csv/writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "text/white_space.h"

namespace trellisk::csv {
namespace {

// True for the bytes that force a cell into quotes wherever they stand.
constexpr bool ForcesQuotes(unsigned char c) {
  return c == ',' || c == '"' || c == '\r' || c == '\n';
}

// Quoting that the first bytes decide: the exact cell "\." and a leading
// white-space character.
bool StartForcesQuotes(std::string_view cell) {
  const auto first = static_cast<unsigned char>(cell[0]);
  // Only bytes up to the space and lead bytes can start white space.
  if ((first <= 0x20 || first >= 0x80) && text::StartsWithWhiteSpace(cell)) return true;
  return cell.size() == 2 && cell == "\\.";
}

bool HoldsQuoteForcingByte(const char* p, size_t n) {
  bool found = false;
  for (size_t i = 0; i < n; ++i) found |= ForcesQuotes(static_cast<unsigned char>(p[i]));
  return found;
}

// Nonzero when one of the eight bytes of `word` forces quotes.
constexpr uint64_t QuoteForcingBytes(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighs = 0x8080808080808080;
  uint64_t found = 0;
  for (unsigned char c : {',', '"', '\r', '\n'}) {
    const uint64_t x = word ^ (kOnes * c);
    found |= (x - kOnes) & ~x & kHighs;  // nonzero exactly when x has a zero byte
  }
  return found;
}

// Copies `n` bytes from `src` to `dst` a word at a time (overlapping words
// cover the ends, so nothing outside either range is touched) and says
// whether any of them forces quotes.
bool CopyAndCheck(const char* src, size_t n, char* dst) {
  if (n < 4) {  // 1 to 3 bytes: the first, the middle and the last
    dst[0] = src[0];
    dst[n / 2] = src[n / 2];
    dst[n - 1] = src[n - 1];
    return HoldsQuoteForcingByte(src, n);
  }
  if (n < 8) {
    uint32_t head;
    uint32_t tail;
    std::memcpy(&head, src, 4);
    std::memcpy(&tail, src + n - 4, 4);
    std::memcpy(dst, &head, 4);
    std::memcpy(dst + n - 4, &tail, 4);
    return QuoteForcingBytes(uint64_t{head} << 32 | tail) != 0;
  }
  uint64_t found = 0;
  uint64_t word;
  for (size_t i = 0; i + 8 < n; i += 8) {
    std::memcpy(&word, src + i, 8);
    std::memcpy(dst + i, &word, 8);
    found |= QuoteForcingBytes(word);
  }
  std::memcpy(&word, src + n - 8, 8);
  std::memcpy(dst + n - 8, &word, 8);
  return (found | QuoteForcingBytes(word)) != 0;
}

}  // namespace

Writer::Writer(platform::OutputFile* file) : file_(file) {}

Error Writer::Write(std::span<const std::string_view> cells) {
  if (failure_.present()) return failure_;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) Append(',');
    WriteCell(cells[i]);
  }
  Append('\n');
  return failure_;
}

Error Writer::Write(const Row& row) {
  if (failure_.present()) return failure_;
  for (size_t i = 0; i < row.size(); ++i) {
    if (i > 0) Append(',');
    WriteCell(row[i]);
  }
  Append('\n');
  return failure_;
}

Error Writer::Flush() {
  if (used_ > 0) FlushBuffer();
  return failure_;
}

void Writer::WriteCell(std::string_view cell) {
  const size_t n = cell.size();
  if (n == 0) return;
  if (!StartForcesQuotes(cell)) {
    if (n <= kBufferSize - used_) {
      // The copy is dropped if the cell must be quoted after all.
      if (!CopyAndCheck(cell.data(), n, buffer_ + used_)) {
        used_ += n;
        return;
      }
    } else if (!HoldsQuoteForcingByte(cell.data(), n)) {
      Append(cell.data(), n);
      return;
    }
  }
  Append('"');
  const char* p = cell.data();
  const char* const end = p + n;
  while (const auto* quote = static_cast<const char*>(std::memchr(p, '"', end - p))) {
    // The quote goes out with the segment before it, then once more.
    Append(p, quote + 1 - p);
    Append('"');
    p = quote + 1;
  }
  Append(p, end - p);
  Append('"');
}

void Writer::AppendSlow(const char* data, size_t n) {
  while (n > 0) {
    if (used_ == kBufferSize && !FlushBuffer()) return;
    const size_t take = std::min(n, kBufferSize - used_);
    std::memcpy(buffer_ + used_, data, take);
    used_ += take;
    data += take;
    n -= take;
  }
}

bool Writer::FlushBuffer() {
  if (failure_.present()) {
    used_ = 0;
    return false;
  }
  Error error = file_->Write(std::string_view(buffer_, used_));
  used_ = 0;
  if (error.present()) {
    failure_ = std::move(error);
    return false;
  }
  return true;
}

}  // namespace trellisk::csv

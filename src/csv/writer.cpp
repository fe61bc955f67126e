#include "csv/writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "text/white_space.h"

namespace trellisk::csv {
namespace {

// The bytes that put a cell in quotes wherever they stand.
constexpr std::array<bool, 256> kQuoteBytes = [] {
  std::array<bool, 256> bytes{};
  for (const unsigned char c : {',', '"', '\r', '\n'}) bytes[c] = true;
  return bytes;
}();

// The quoting rule, for a cell that is not empty: a byte of kQuoteBytes
// anywhere, white space at the start, or the exact cell "\.".
bool NeedsQuotes(std::string_view cell) {
  bool found = false;
  for (const char c : cell) found |= kQuoteBytes[static_cast<unsigned char>(c)];
  return found || text::StartsWithWhiteSpace(cell) || cell == "\\.";
}

}  // namespace

template <typename Cells>
Error Writer::WriteRecord(const Cells& cells) {
  if (failure_.present()) return failure_;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) Append(',');
    AppendCell(cells[i]);
  }
  Append('\n');
  return failure_;
}

Error Writer::Write(std::span<const std::string_view> cells) { return WriteRecord(cells); }

Error Writer::Write(const Row& row) { return WriteRecord(row); }

Error Writer::Flush() {
  if (used_ > 0) FlushBuffer();
  return failure_;
}

void Writer::AppendCell(std::string_view cell) {
  if (cell.empty()) return;
  if (!NeedsQuotes(cell)) {
    Append(cell);
    return;
  }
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

void Writer::Append(char byte) {
  if (used_ == kBufferSize && !FlushBuffer()) return;
  buffer_[used_++] = byte;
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

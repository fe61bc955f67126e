#include "csv/writer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "text/white_space.h"

namespace trellisk::csv {
namespace {

// Bytes that force a cell into quotes wherever they stand.
constexpr std::array<bool, 256> kForcesQuotes = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : {',', '"', '\r', '\n'}) table[c] = true;
  return table;
}();

bool NeedsQuotes(std::string_view cell) {
  const auto first = static_cast<unsigned char>(cell[0]);
  // Only bytes up to the space and lead bytes can start white space.
  if ((first <= 0x20 || first >= 0x80) && text::StartsWithWhiteSpace(cell)) return true;
  if (cell == "\\.") return true;
  for (char c : cell) {
    if (kForcesQuotes[static_cast<unsigned char>(c)]) return true;
  }
  return false;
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
  if (cell.empty()) return;
  if (!NeedsQuotes(cell)) {
    Append(cell.data(), cell.size());
    return;
  }
  Append('"');
  const char* p = cell.data();
  const char* const end = p + cell.size();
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

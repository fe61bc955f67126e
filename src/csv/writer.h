#ifndef TRELLISK_CSV_WRITER_H_
#define TRELLISK_CSV_WRITER_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "csv/row.h"
#include "platform/env.h"
#include "platform/error.h"

namespace trellisk::csv {

// Writes records in the program's CSV dialect through one 4096-byte buffer:
// cells separated by ",", each record ended by a lone LF. A cell is quoted
// only when it is exactly "\.", holds a ",", a quote, CR or LF, or starts
// with a white-space character (Unicode White_Space, UTF-8 only); inside the
// quotes a quote is doubled and everything else is written as it is. An
// empty cell writes nothing, so an empty row and a row of one empty cell
// both write an empty line.
//
// Once a write to the file has failed, every later Write, EndRecord and
// Flush returns the same error and nothing more is written. Bytes still
// buffered when the writer is destroyed are dropped: call Flush.
class Writer {
 public:
  static constexpr size_t kBufferSize = 4096;

  explicit Writer(platform::OutputFile* file);
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Appends one record; bytes reach the file when the buffer fills.
  Error Write(std::span<const std::string_view> cells);
  Error Write(const Row& row);

  // Appends one record a piece at a time: cells, then EndRecord. A record of
  // no cells or of one empty cell is an empty line, as with Write; Write is
  // not to be called while such a record is open. A failure of the file
  // shows in EndRecord's result.
  void WriteCell(std::string_view cell);
  // The cells [first, last) of `row`.
  void WriteCells(const Row& row, size_t first, size_t last);
  Error EndRecord();

  // Hands every buffered byte to the file.
  Error Flush();

 private:
  // Appends the record of `count` cells, `cell_at(i)` each, wherever the
  // buffer stands.
  template <typename CellAt>
  void WriteRecordCells(size_t count, CellAt cell_at);
  // Appends `cell`, quoted where needed, wherever the buffer stands.
  void AppendCell(std::string_view cell);
  // Writes `cell` at `out`, quoted where needed, and returns the end of what
  // it wrote. `out` needs room for 2 * cell.size() + 2 bytes (every byte a
  // doubled quote, and the two quotes), the scan padding after them within
  // the buffer's padding.
  static char* PutCell(char* out, std::string_view cell);
  // Writes `cell` at `out` in quotes, each quote in it doubled; the same room.
  static char* PutQuoted(char* out, std::string_view cell);
  // Writes the record of `count` cells, `cell_at(i)` each, at `out`, where
  // they stand already joined by commas in `n` bytes, quoting those that need
  // it, and returns the end of what it wrote, its LF included; room as for
  // PutCell with all `n` bytes, plus two bytes a cell. With `whole_first`,
  // first checks whether any cell needs quotes at all.
  template <typename CellAt>
  static char* PutJoined(char* out, size_t count, size_t n, CellAt cell_at, bool whole_first);
  void Append(const char* data, size_t n) {
    if (n <= kBufferSize - used_) {
      std::char_traits<char>::copy(buffer_ + used_, data, n);
      used_ += n;
    } else {
      AppendSlow(data, n);
    }
  }
  void Append(char byte) {
    if (used_ < kBufferSize) {
      buffer_[used_++] = byte;
    } else {
      AppendSlow(&byte, 1);
    }
  }
  void AppendSlow(const char* data, size_t n);
  // Hands the buffer to the file; false once the file has failed.
  bool FlushBuffer();

  platform::OutputFile* file_;
  Error failure_;  // the first write failure; sticky
  size_t used_ = 0;
  bool in_record_ = false;  // a cell of the open record is written
  // Block scans of the written bytes may read this far past the buffer.
  static constexpr size_t kScanPadding = 16;
  char buffer_[kBufferSize + kScanPadding] = {};
};

}  // namespace trellisk::csv

#endif  // TRELLISK_CSV_WRITER_H_

#ifndef TRELLISK_CSV_WRITER_H_
#define TRELLISK_CSV_WRITER_H_

#include <cstddef>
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
// empty cell writes nothing, so an empty record and a record of one empty
// cell both write an empty line.
//
// Once a write to the file has failed, every later EndRecord, Write and
// Flush returns the same error and nothing more is written. Bytes still
// buffered when the writer is destroyed are dropped: call Flush.
//
// bench/count counts every call into Writer as the writer's instructions, by
// this name: a rename renames it there too.
class Writer {
 public:
  explicit Writer(platform::OutputFile* file) : file_(file) {}
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Appends one cell to the record in hand; bytes reach the file when the
  // buffer fills. A record is its cells, in order, then EndRecord.
  void WriteCell(std::string_view cell);
  // Ends the record in hand, of the cells written since the last one ended.
  // Returns the first failure of the file so far.
  [[nodiscard]] const Error& EndRecord();
  // Appends `row` as one record: WriteCell for each cell, then EndRecord.
  [[nodiscard]] const Error& Write(const Row& row);

  // Appends the UTF-8 signature EF BB BF, for an output that is to begin
  // with it: before the first record.
  void WriteSignature();

  // Hands every buffered byte to the file in one write. Returns the first
  // failure of the file so far.
  [[nodiscard]] const Error& Flush() {
    if (used_ > 0) FlushBuffer();
    return failure_;
  }

 private:
  static constexpr size_t kBufferSize = 4096;

  // WriteCell for a cell that may need quotes or may not fit the buffer.
  void WriteCellSlowly(std::string_view cell);
  // Appends to the buffer, handing it to the file whenever it is full.
  void Append(std::string_view bytes);
  // Hands the buffer to the file and empties it; false once the file has
  // failed.
  bool FlushBuffer();

  platform::OutputFile* file_;
  Error failure_;  // the first write failure; sticky
  size_t used_ = 0;
  char buffer_[kBufferSize];
};

}  // namespace trellisk::csv

#endif  // TRELLISK_CSV_WRITER_H_

#ifndef TRELLISK_CSV_READER_H_
#define TRELLISK_CSV_READER_H_

#include <cstddef>
#include <cstdint>

#include "csv/row.h"
#include "platform/env.h"
#include "platform/error.h"

namespace trellisk::csv {

enum class ReadStatus {
  kRow,          // a row, no error
  kWrongWidth,   // a complete row whose width differs from the first row's
  kEndOfInput,   // no row is left
  kFileFailure,  // the file failed; the row holds the cells completed before
};

struct ReadResult {
  ReadStatus status = ReadStatus::kRow;
  // The line the record started on (set for kRow and kWrongWidth).
  int64_t line = 0;
  // The file's own error (kFileFailure only).
  Error failure;

  // The outcome as an error value: absent for kRow, "EOF" at the end of
  // input, "record on line N: wrong number of fields", or the file's error.
  Error ToError() const;
};

// Reads the program's lenient CSV dialect from one file through one
// 4096-byte buffer. See reader.cpp for the rules.
class Reader {
 public:
  static constexpr size_t kBufferSize = 4096;

  explicit Reader(platform::InputFile* file);
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Reads the next record into `*row`, replacing its content. At the end of
  // input the buffer is empty, so the caller may rewind the file and read
  // the records again; the line counter and expected width carry on.
  ReadResult Read(Row* row);

  // Physical-line reading attempts so far.
  int64_t line_count() const;

  // ... private state chosen by the implementation
};

}  // namespace trellisk::csv

#endif  // TRELLISK_CSV_READER_H_

#ifndef TRELLISK_CSV_READER_H_
#define TRELLISK_CSV_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>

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
  // The line the record started on (set for every status but kEndOfInput).
  int64_t line = 0;
  // The file's own error (kFileFailure only).
  Error failure;

  // The outcome as an error value: absent for kRow, "EOF" at the end of
  // input, "record on line N: wrong number of fields", or the file's error.
  Error ToError() const;
};

// Reads the program's lenient CSV dialect from one file through one
// 4096-byte buffer:
// - Input is split into physical lines at LF; a CR right before the LF, or
//   the last byte of the input when it is a CR, is dropped. Every other CR is
//   data. Empty lines are skipped; a line of white space is a record.
// - White space (Unicode White_Space, UTF-8 only) is skipped at the start of
//   every cell, also before an opening quote.
// - Quotes are lenient: a quote opens a quoted cell only as the cell's first
//   byte; inside it "" is one quote, and a quote closes the cell only when a
//   comma, the end of the line or the end of the input follows. Any other
//   quote is data, and an open quoted cell runs on across lines (each line
//   break becomes one LF). No content is ever rejected.
// - The first row (also one that came with a file failure) fixes the
//   expected width; a later row of another width comes with kWrongWidth,
//   complete.
// - The line counter counts every attempt to read a line, skipped lines and
//   attempts that meet the end of input included, and is never reset.
// - A failing file read ends the record as the end of input would: the row
//   holds what was read before the failure (one empty cell if nothing was),
//   with kFileFailure. The failure is not remembered; the next Read tries the
//   file again.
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
  int64_t line_count() const { return line_count_; }

 private:
  // Block-at-a-time scans may read this many bytes past a line's end.
  static constexpr size_t kPadding = 64;

  // One physical line without its LF (and without the CR dropped before it).
  // `data` stays valid until the next NextLine call and is followed by at
  // least kPadding readable bytes.
  struct Line {
    const char* data = nullptr;
    size_t size = 0;
    bool has_lf = false;
  };
  enum class LineStatus { kLine, kEnd, kFailure };

  // Reads the next physical line and counts the attempt. kFailure comes with
  // the bytes read before the failure as `*line` and the error in `failure_`.
  LineStatus NextLine(Line* line);
  // The line from buffer_[begin, stop), after what long_line_ holds already.
  Line MakeLine(size_t begin, size_t stop, bool has_lf);
  Error ReadFile(char* dst, size_t n, size_t* got);
  // Parses the record that starts on `line` into the empty `*row`, reading
  // further lines while a quoted cell stays open. `try_plain` tries the fast
  // path first; the caller clears it when the line is known not to be plain.
  void ParseRecord(Line line, Row* row, bool try_plain);
  // The fast path of ParseRecord for a plain line: one whose cells read as
  // they stand between its commas, none starting with a byte up to 0x20,
  // from 0x80, a quote or a backslash. The row is marked plain. False,
  // leaving `*row` empty, for any other line.
  static bool ParsePlainLine(const Line& line, Row* row);
  // The fast path of Read: takes the next line as a plain line when it lies
  // whole in the buffer, is not empty and is plain (kRead); otherwise
  // consumes nothing and leaves `*row` empty, with kNotPlain when the next
  // line was seen not to be plain.
  enum class PlainRead { kRead, kNotPlain, kUnknown };
  PlainRead ReadPlainLineInBuffer(Row* row);
  // The second fast path, for a line that lies whole in the buffer with its
  // LF at buffer_[pos_ + lf] but is not plain, with the plain path's cells
  // before `resume`, where a cell that is not plain begins: takes it when
  // ParseSimpleLine does (kRead), else consumes nothing and leaves `*row`
  // empty (kNotPlain).
  PlainRead ReadSimpleLine(size_t lf, size_t resume, Row* row);
  // Parses a line whose cells need no more than the common quoting: each
  // cell either starts with a byte from 0x21 to 0x7F other than the quote
  // and runs to the next comma, or is quoted with no quote inside and its
  // closing quote right before a comma or the line's end. The cells before
  // `resume`, a cell start, are in `*row` already, as plain cells. False,
  // with the row half built, for any other line (white space to skip,
  // doubled quotes, a quote as data after a cell's opening quote, a quoted
  // cell open past the line). The row is not marked plain.
  static bool ParseSimpleLine(const Line& line, size_t resume, Row* row);

  platform::InputFile* file_;
  int64_t line_count_ = 0;
  size_t expected_width_ = 0;  // 0 until the first row
  Error failure_;              // the failure met by the current Read
  Error deferred_failure_;     // a failure that came with bytes, reported next
  std::string long_line_;      // assembles lines longer than the buffer
  size_t pos_ = 0;             // next unread byte in buffer_
  size_t end_ = 0;             // end of the valid bytes in buffer_
  char buffer_[kBufferSize + kPadding] = {};
};

}  // namespace trellisk::csv

#endif  // TRELLISK_CSV_READER_H_

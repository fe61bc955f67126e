#ifndef TRELLISK_CSV_READER_H_
#define TRELLISK_CSV_READER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "csv/line_source.h"
#include "csv/row.h"
#include "platform/env.h"
#include "platform/error.h"

namespace trellisk::csv {

struct ReadResult;

// Reads the program's lenient CSV dialect from one file:
// - A line is the bytes up to the next LF, without that LF and a CR right
//   before it; the last line may lack the LF, and then loses a CR that ends
//   it. Empty lines are skipped, a line of white space is a record.
// - The UTF-8 signature EF BB BF at the very start of the input is skipped
//   (again after Rewind); anywhere else those bytes are data.
// - White space (Unicode White_Space, UTF-8 only) is skipped at the start of
//   every cell, also before an opening quote.
// - A quote opens a quoted cell only as its first byte; inside it "" is one
//   quote, and a quote closes it only before a comma or the end of the line
//   or input. Any other quote is data, and an open quoted cell runs on
//   across lines (each line break one LF). No content is ever rejected.
// - The first row (also one with a file failure) fixes the expected width;
//   a later row of another width comes whole, with kWrongWidth.
// - The line counter counts every attempt to read a line, skipped lines and
//   the end of input included, and is never reset.
// - A failing read ends the record as the end of input would: the row holds
//   what came before (one empty cell if nothing did), with kFileFailure. The
//   failure is not remembered; the next Read tries the file again.
// Memory: the row holds the record about as long as it was in the file
// (Row), and the reader a buffer of 64 KiB besides; no line is held twice.
// No mode of the program shows the width error or the line counter any
// more (a width error is read as a row, no message names a line); the tests
// and fuzzers still check both, which cost next to nothing.
//
// bench/count counts every call into Reader and LineSource as the reader's
// instructions, by these names: a rename renames them there too.
class Reader {
 public:
  explicit Reader(platform::InputFile* file, size_t buffer_size = LineSource::kBufferSize)
      : lines_(file, buffer_size) {}

  // Reads the next record into `*row`, replacing its content.
  ReadResult Read(Row* row);

  // Reads the input's first bytes (LineSource::kFirstBytesSize at most, a
  // UTF-8 signature included, which Read skips) unless a Read has since
  // construction or Rewind. Returns the file's own error when they cannot
  // be read.
  Error ReadFirstBytes() { return lines_.ReadFirstBytes(); }
  // The first bytes once read; valid until Rewind.
  std::string_view first_bytes() const { return lines_.first_bytes(); }

  // Rewinds the file and empties the buffer: the next Read starts again at
  // the file's first byte (after a signature). The line counter and the
  // expected width carry on. Returns the file's own error.
  Error Rewind() { return lines_.Rewind(); }

  // Line-reading attempts so far.
  int64_t line_count() const { return lines_.count(); }

 private:
  // Cuts the record whose first line `*row` holds as its text into cells,
  // reading further lines while a quoted cell stays open; `has_lf` tells
  // whether an LF ended the first line. A file failure met on the way goes
  // to `*failure` and ends the record.
  void ParseRecord(Row* row, bool has_lf, Error* failure);
  // Adds the quoted cell whose opening quote is at `*from` in the row's
  // text, and moves `*from` past the comma after it; `*has_lf` follows the
  // line in hand. Returns false when the record ends with it. Rare next to
  // unquoted cells, and kept out of their loop.
  bool CutQuotedCell(Row* row, size_t* from, bool* has_lf, Error* failure);

  LineSource lines_;
  size_t expected_width_ = 0;  // 0 until the first row
};

enum class ReadStatus {
  kRow,          // a row, no error
  kWrongWidth,   // a complete row whose width differs from the first row's
  kEndOfInput,   // no row is left
  kFileFailure,  // the file failed; the row holds the cells completed before
};

// What Reader::Read found.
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

}  // namespace trellisk::csv

#endif  // TRELLISK_CSV_READER_H_

#ifndef TRELLISK_CSV_READER_H_
#define TRELLISK_CSV_READER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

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

// The physical lines of one file, read through one buffer of 64 KiB that
// grows to hold the longest line. A line is the bytes up to the next LF,
// without that LF and a CR right before it; the input's last line may lack
// the LF, and then loses a CR that ends it. The UTF-8 signature EF BB BF at
// the very start of the input (read before the first line, and again after
// Rewind) is no part of that line; anywhere else those bytes are data.
class LineSource {
 public:
  static constexpr size_t kBufferSize = 64 * 1024;
  // The most bytes start() shows: enough to tell what a file is where it is
  // no text, a zip container by the name of its first entry included (that
  // name starts at byte 30 and "[Content_Types].xml" is 19 bytes long).
  static constexpr size_t kStartSize = 64;

  struct Line {
    std::string_view bytes;  // valid until the next call of Next or Rewind
    bool has_lf = false;     // an LF ended the line
  };
  enum class Status {
    kLine,     // `*line` is the next line
    kEnd,      // no byte is left
    kFailure,  // the file failed: `*line` holds the bytes read before it
  };

  // A `buffer_size` below kStartSize (tests make it small) shows that many
  // bytes at most.
  explicit LineSource(platform::InputFile* file, size_t buffer_size = kBufferSize)
      : file_(file), buffer_(buffer_size) {}

  // Reads the next line and counts the attempt, whatever its outcome. A
  // failure of the file ends the line and is stored in `*failure`. Nothing
  // is remembered of a failure: the call after it reads the file again.
  Status Next(Line* line, Error* failure);

  // Reads the start of the input, unless it has since construction or
  // Rewind: until kStartSize bytes are in or the input ends. A failure of
  // the file is returned. Before any byte, the start is read again next
  // time (the first line then is empty and ends with the failure); after
  // some bytes, the start ends there. When Next reads the start itself, it
  // passes such a failure on with the line that reaches it, as if that
  // line's own read had met it.
  Error ReadStart();
  // The first bytes, up to kStartSize, a signature included, once read.
  std::string_view start() const { return std::string_view(start_, start_size_); }

  // Positions the file at its start and drops what the buffer holds, so
  // that the next line starts at the file's first byte, after a signature.
  // Returns the file's own error. The count carries on.
  Error Rewind();

  // Attempts to read a line so far.
  int64_t count() const { return count_; }

 private:
  // The bytes [pos_, end_) as the line, which ends there.
  Line TakeRest(bool has_lf);

  platform::InputFile* file_;
  int64_t count_ = 0;
  bool at_start_ = true;  // the start is still to be read
  char start_[kStartSize] = {};
  size_t start_size_ = 0;
  Error start_failure_;  // met by Next's ReadStart after some bytes, not yet passed on
  std::vector<char> buffer_;
  size_t pos_ = 0;  // the next unread byte in buffer_
  size_t end_ = 0;  // the end of the valid bytes in buffer_
};

// Reads the program's lenient CSV dialect from one file:
// - Lines are LineSource's; empty lines are skipped, a line of white space
//   is a record.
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

  // Sets `*start` to the input's first bytes, up to kStartSize, a UTF-8
  // signature EF BB BF included (Read skips it), reading them if no Read
  // has since construction or Rewind; returns the file's own error when
  // they cannot be read. `*start` stays valid until Rewind.
  Error ReadStart(std::string_view* start) {
    Error error = lines_.ReadStart();
    *start = lines_.start();
    return error;
  }

  // Rewinds the file and empties the buffer: the next Read starts again at
  // the file's first byte (after a signature). The line counter and the
  // expected width carry on. Returns the file's own error.
  Error Rewind() { return lines_.Rewind(); }

  // Line-reading attempts so far.
  int64_t line_count() const { return lines_.count(); }

 private:
  // The line in hand, the next byte, the end, and the byte at `base` stored at `at`.
  struct Cursor {
    LineSource::Line line;
    const char* p;
    const char* end;
    const char* base;
    size_t at;
  };

  // Parses the record that starts on `line` into the empty `*row`, reading
  // further lines while a quoted cell stays open. A file failure met on the
  // way goes to `*failure` and ends the record.
  void ParseRecord(LineSource::Line line, Row* row, Error* failure);
  // Adds the quoted cell whose opening quote is at c->p, and moves c->p
  // past the comma after it. Returns false when the record ends with it.
  // Rare next to unquoted cells, and kept out of their loop.
  bool ParseQuotedCell(Cursor* c, Row* row, Error* failure);

  LineSource lines_;
  size_t expected_width_ = 0;  // 0 until the first row
};

}  // namespace trellisk::csv

#endif  // TRELLISK_CSV_READER_H_

#ifndef TRELLISK_CSV_LINE_SOURCE_H_
#define TRELLISK_CSV_LINE_SOURCE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "csv/byte_buffer.h"
#include "platform/env.h"
#include "platform/error.h"

namespace trellisk::csv {

// The physical lines of one file, read through one buffer of 64 KiB and
// handed on by appending them to the caller's store, a piece at a time where
// a line is longer than the buffer: so a line is held once, where the
// caller keeps it, however long it is. A line is the bytes up to the next LF,
// without that LF and a CR right before it; the input's last line may lack
// the LF, and then loses a CR that ends it. The UTF-8 signature EF BB BF at
// the very start of the input (read before the first line, and again after
// Rewind) is no part of that line; anywhere else those bytes are data.
// Used by Reader alone; bench/count counts its instructions as the reader's
// by this name (see Reader).
class LineSource {
 public:
  static constexpr size_t kBufferSize = 64 * 1024;
  // The most bytes first_bytes() shows: enough to tell what a file is where
  // it is no text, a zip container by the name of its first entry included
  // (that name starts at byte 30 and "[Content_Types].xml" is 19 bytes long).
  static constexpr size_t kFirstBytesSize = 64;

  enum class Status {
    kLine,     // the next line was appended
    kEnd,      // no byte is left; nothing was appended
    kFailure,  // the file failed: the bytes read before it were appended
  };

  // A `buffer_size` below kFirstBytesSize (tests make it small) shows that
  // many bytes at most; it is 2 at least, room for a CR held back and a
  // byte read behind it.
  explicit LineSource(platform::InputFile* file, size_t buffer_size = kBufferSize)
      : file_(file), buffer_(std::max<size_t>(buffer_size, 2)) {}

  // Reads the next line, appends its bytes to `*line` and counts the
  // attempt, whatever its outcome; `*has_lf` tells whether an LF ended it. A
  // failure of the file ends the line and is stored in `*failure`. Nothing
  // is remembered of a failure: the call after it reads the file again.
  Status Next(ByteBuffer* line, bool* has_lf, Error* failure);

  // Reads the first bytes of the input, unless they have been read since
  // construction or Rewind: until kFirstBytesSize bytes are in or the input
  // ends. A failure of the file is returned. Before any byte, they are read
  // again next time (the first line then is empty and ends with the
  // failure); after some bytes, the first bytes end there. When Next reads
  // them itself, it passes such a failure on with the line that reaches it,
  // as if that line's own read had met it.
  Error ReadFirstBytes();
  // The first bytes, up to kFirstBytesSize, a signature included, once read.
  std::string_view first_bytes() const { return std::string_view(first_bytes_, first_bytes_size_); }

  // Positions the file at its start and drops what the buffer holds, so
  // that the next line starts at the file's first byte, after a signature.
  // Returns the file's own error. The count carries on. Until then, once
  // the end of input has been met, Next finds it again without reading: a
  // file that grows meanwhile adds nothing to this reading.
  Error Rewind();

  // Attempts to read a line so far.
  int64_t count() const { return count_; }

 private:
  // Reads the first bytes for Next. Returns false when the file failed
  // before any byte, with the failure in `*failure`.
  bool StartInput(Error* failure);
  // When the bytes in hand hold an LF, appends the line they end there to
  // `*line`, without the LF and a CR right before it, and takes them.
  // Returns whether they held one.
  bool TakeLine(ByteBuffer* line);
  // Appends the bytes in hand to `*line` but a CR at their end, which
  // belongs to the line break if an LF comes next, and reads more behind
  // what is held back: `*got` bytes. Returns the file's own error (or the
  // one ReadFirstBytes met for Next).
  Error Refill(ByteBuffer* line, size_t* got);

  platform::InputFile* file_;
  int64_t count_ = 0;
  bool at_start_ = true;  // the first bytes are still to be read
  bool at_end_ = false;   // the end of input was met, and stays until Rewind
  char first_bytes_[kFirstBytesSize] = {};
  size_t first_bytes_size_ = 0;
  Error first_bytes_failure_;  // met by Next's ReadFirstBytes after some bytes, not yet passed on
  std::vector<char> buffer_;
  // The bytes not yet handed on are [pos_, end_): a line's, or a CR at the
  // front, held back until the next byte shows whether an LF follows it.
  size_t pos_ = 0;
  size_t end_ = 0;  // the end of the valid bytes in buffer_
};

}  // namespace trellisk::csv

#endif  // TRELLISK_CSV_LINE_SOURCE_H_

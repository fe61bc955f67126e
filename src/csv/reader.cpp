#include "csv/reader.h"

#include <cstring>
#include <string>
#include <utility>

#include "text/white_space.h"

namespace trellisk::csv {
namespace {

// The first `c` in [p, end), or `end`.
const char* Find(const char* p, const char* end, char c) {
  if (p == end) return end;
  const void* at = std::memchr(p, c, end - p);
  return at != nullptr ? static_cast<const char*>(at) : end;
}

// Skips the white space at the start of [p, end).
const char* SkipWhiteSpace(const char* p, const char* end) {
  while (p < end) {
    const size_t n = text::WhiteSpaceLengthAtStart(std::string_view(p, end - p));
    if (n == 0) break;
    p += n;
  }
  return p;
}

}  // namespace

Error ReadResult::ToError() const {
  switch (status) {
    case ReadStatus::kRow:
      return Error();
    case ReadStatus::kWrongWidth:
      return Error::Of("record on line " + std::to_string(line) + ": wrong number of fields");
    case ReadStatus::kEndOfInput:
      return Error::Of("EOF");
    case ReadStatus::kFileFailure:
      break;
  }
  return failure;
}

LineSource::Status LineSource::Next(Line* line, Error* failure) {
  ++count_;
  long_line_.clear();
  size_t scan = pos_;  // the bytes before `scan` hold no LF
  for (;;) {
    const char* const lf = Find(buffer_ + scan, buffer_ + end_, '\n');
    if (lf != buffer_ + end_) {
      const size_t begin = pos_;
      pos_ = lf + 1 - buffer_;
      *line = MakeLine(begin, pos_ - 1, /*has_lf=*/true);
      return Status::kLine;
    }
    // No LF in the buffer yet: keep the partial line at the front and read
    // more behind it. A line that fills the whole buffer moves to long_line_.
    if (pos_ > 0) {
      std::memmove(buffer_, buffer_ + pos_, end_ - pos_);
      end_ -= pos_;
      pos_ = 0;
    } else if (end_ == kBufferSize) {
      long_line_.append(buffer_, end_);
      end_ = 0;
    }
    scan = end_;
    size_t got = 0;
    Error error = ReadFile(buffer_ + end_, kBufferSize - end_, &got);
    if (got > 0) {
      end_ += got;
      continue;
    }
    // The end of input or a failure ends the line. The buffer is left
    // empty, so a file rewound after the end of input is read from byte 0.
    const size_t stop = end_;
    pos_ = end_ = 0;
    if (!error.present() && stop == 0 && long_line_.empty()) return Status::kEnd;
    *line = MakeLine(0, stop, /*has_lf=*/false);
    if (!error.present()) return Status::kLine;
    *failure = std::move(error);
    return Status::kFailure;
  }
}

Error LineSource::Rewind() {
  pos_ = end_ = 0;
  long_line_.clear();
  deferred_failure_ = Error();
  return file_->Rewind();
}

LineSource::Line LineSource::MakeLine(size_t begin, size_t stop, bool has_lf) {
  std::string_view bytes(buffer_ + begin, stop - begin);
  if (!long_line_.empty()) {
    long_line_.append(bytes);
    bytes = long_line_;
  }
  // A CR before the LF, or at the very end, belongs to the line break.
  if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
  return Line{bytes, has_lf};
}

Error LineSource::ReadFile(char* dst, size_t n, size_t* got) {
  *got = 0;
  if (deferred_failure_.present()) return std::exchange(deferred_failure_, Error());
  Error error = file_->Read(dst, n, got);
  if (error.present() && *got > 0) {
    deferred_failure_ = std::move(error);
    return Error();
  }
  return error;
}

ReadResult Reader::Read(Row* row) {
  row->clear();
  ReadResult result;
  LineSource::Line line;
  for (;;) {
    const LineSource::Status status = lines_.Next(&line, &result.failure);
    if (status == LineSource::Status::kEnd) {
      result.status = ReadStatus::kEndOfInput;
      return result;
    }
    // Empty lines are skipped; a failure before any byte gives an empty cell.
    if (status == LineSource::Status::kFailure || !line.bytes.empty()) break;
  }
  result.line = lines_.count();
  ParseRecord(line, row, &result.failure);
  if (expected_width_ == 0) expected_width_ = row->size();
  if (result.failure.present()) {
    result.status = ReadStatus::kFileFailure;
  } else if (row->size() != expected_width_) {
    result.status = ReadStatus::kWrongWidth;
  }
  return result;
}

// Where the dialect departs from common CSV:
// - white space is skipped before every cell, also before its opening quote;
// - a quote that does not open a cell is data;
// - inside a quoted cell, a quote followed by anything but a quote, a comma
//   or the end of the line is data, and the cell goes on;
// - a quoted cell open at the end of the input ends there with what it holds;
// - nothing is ever an error.
void Reader::ParseRecord(LineSource::Line line, Row* row, Error* failure) {
  enum class State {
    kCellStart,      // before a cell's white space
    kUnquoted,       // inside an unquoted cell
    kQuoted,         // inside a quoted cell
    kQuoteInQuoted,  // right after a quote inside a quoted cell
  };
  const char* p = line.bytes.data();
  const char* end = p + line.bytes.size();
  State state = State::kCellStart;
  for (;;) {
    switch (state) {
      case State::kCellStart:
        p = SkipWhiteSpace(p, end);
        if (p == end) {  // nothing but white space left: an empty last cell
          row->EndCell();
          return;
        }
        if (*p == '"') {
          ++p;
          state = State::kQuoted;
        } else {
          state = State::kUnquoted;
        }
        break;

      case State::kUnquoted: {
        const char* const comma = Find(p, end, ',');
        row->AppendToCell(std::string_view(p, comma - p));
        row->EndCell();
        if (comma == end) return;
        p = comma + 1;
        state = State::kCellStart;
        break;
      }

      case State::kQuoted: {
        const char* const quote = Find(p, end, '"');
        if (quote != end) {
          row->AppendToCell(std::string_view(p, quote - p));
          p = quote + 1;
          state = State::kQuoteInQuoted;
          break;
        }
        // No quote on the rest of the line. A rest without even an LF ends
        // the cell (only the end of input leaves one); otherwise the rest
        // joins the cell with its LF, and the next line goes on with it,
        // unless the file failed on this line.
        if (p == end && !line.has_lf) {
          row->EndCell();
          return;
        }
        row->AppendToCell(std::string_view(p, end - p));
        if (line.has_lf) row->AppendToCell('\n');
        if (failure->present() || lines_.Next(&line, failure) == LineSource::Status::kEnd) {
          row->EndCell();
          return;
        }
        p = line.bytes.data();
        end = p + line.bytes.size();
        break;
      }

      case State::kQuoteInQuoted:
        if (p == end) {  // the quote ends the line: the cell and the record end
          row->EndCell();
          return;
        }
        if (*p == ',') {
          row->EndCell();
          ++p;
          state = State::kCellStart;
          break;
        }
        // "" stands for one quote. A quote before any other byte is data,
        // and that byte is the cell's next.
        row->AppendToCell('"');
        if (*p == '"') ++p;
        state = State::kQuoted;
        break;
    }
  }
}

}  // namespace trellisk::csv

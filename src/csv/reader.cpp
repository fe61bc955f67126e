#include "csv/reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <utility>

#include "text/utf8.h"
#include "text/white_space.h"

// The record parser's one SIMD path, for the search of a separator or quote
// on a line. It is taken with SSE2, which every x86-64 processor has; other
// processors, and builds with TRELLISK_CSV_NO_SSE2 (the tests run one),
// take memchr.
#if defined(__SSE2__) && !defined(TRELLISK_CSV_NO_SSE2)
#define TRELLISK_CSV_SSE2 1
#include <emmintrin.h>
#else
#define TRELLISK_CSV_SSE2 0
#endif

namespace trellisk::csv {
namespace {

// The first `c` in [p, end), or `end`. `p` is never null.
inline const char* Find(const char* p, const char* end, char c) {
  const void* at = std::memchr(p, c, end - p);
  return at != nullptr ? static_cast<const char*>(at) : end;
}

// Find for [p, end) within a line. Cells are short, and the SSE2 path
// looks at 16 bytes at once without a call; it may read the 16 bytes after
// `end`, which LineSource keeps readable.
inline const char* FindInLine(const char* p, const char* end, char c) {
#if TRELLISK_CSV_SSE2
  const __m128i wanted = _mm_set1_epi8(c);
  for (;; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)));
    if (found != 0) {
      const char* const at = p + std::countr_zero(found);
      return at < end ? at : end;
    }
    if (end - p <= 16) return end;
  }
#else
  return Find(p, end, c);
#endif
}

// Skips the white space at the start of [p, end).
inline const char* SkipWhiteSpace(const char* p, const char* end) {
  // White space starts with a byte up to 0x20 or from 0x80; most cells
  // start with neither.
  while (p != end && static_cast<unsigned char>(*p - 0x21) >= 0x5F) {
    const size_t n = text::WhiteSpaceLengthAtStart(std::string_view(p, end - p));
    if (n == 0) break;
    p += n;
  }
  return p;
}

// `line` without the CR that belongs to its line break: the one before the
// LF, or the last byte of the input.
inline std::string_view WithoutCr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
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
  if (at_start_) {
    if (Error error = ReadStart(); error.present()) {
      // The failure ends the first line. The bytes before it, if any, are
      // its data: the look at the start is over then.
      long_line_.assign(buffer_, end_);
      at_start_ = end_ == 0;
      pos_ = end_ = 0;
      *line = LongLine(/*has_lf=*/false);
      *failure = std::move(error);
      return Status::kFailure;
    }
  }
  const char* const start = buffer_ + pos_;
  const char* const lf = Find(start, buffer_ + end_, '\n');
  if (lf == buffer_ + end_) return NextAcrossReads(line, failure);
  pos_ = lf + 1 - buffer_;
  *line = {WithoutCr(std::string_view(start, lf - start)), /*has_lf=*/true};
  return Status::kLine;
}

LineSource::Status LineSource::NextAcrossReads(Line* line, Error* failure) {
  long_line_.clear();
  for (;;) {
    // Keep the partial line at the front and read more behind it. A line
    // that fills the whole buffer moves to long_line_.
    if (pos_ > 0) {
      std::memmove(buffer_, buffer_ + pos_, end_ - pos_);
      end_ -= pos_;
      pos_ = 0;
    } else if (end_ == kBufferSize) {
      long_line_.append(buffer_, end_);
      end_ = 0;
    }
    const size_t scan = end_;  // the bytes before it hold no LF
    size_t got = 0;
    Error error = ReadFile(buffer_ + end_, kBufferSize - end_, &got);
    if (got == 0) {
      // The end of input or a failure ends the line. The buffer is left
      // empty, so a file rewound after the end of input is read from byte 0.
      long_line_.append(buffer_, end_);
      pos_ = end_ = 0;
      if (!error.present() && long_line_.empty()) return Status::kEnd;
      *line = LongLine(/*has_lf=*/false);
      if (!error.present()) return Status::kLine;
      *failure = std::move(error);
      return Status::kFailure;
    }
    end_ += got;
    const char* const lf = Find(buffer_ + scan, buffer_ + end_, '\n');
    if (lf != buffer_ + end_) {
      long_line_.append(buffer_, lf - buffer_);
      pos_ = lf + 1 - buffer_;
      *line = LongLine(/*has_lf=*/true);
      return Status::kLine;
    }
  }
}

LineSource::Line LineSource::LongLine(bool has_lf) {
  const size_t n = long_line_.size();
  long_line_.append(kPadding, '\0');
  return {WithoutCr(std::string_view(long_line_.data(), n)), has_lf};
}

Error LineSource::ReadStart() {
  if (!at_start_) return Error();
  while (end_ < kStartSize) {
    size_t got = 0;
    Error error = ReadFile(buffer_ + end_, kBufferSize - end_, &got);
    if (error.present()) return error;
    if (got == 0) break;
    end_ += got;
  }
  at_start_ = false;
  start_size_ = std::min(end_, kStartSize);
  std::memcpy(start_, buffer_, start_size_);
  if (start().starts_with(text::kUtf8Signature)) pos_ = text::kUtf8Signature.size();
  return Error();
}

Error LineSource::Rewind() {
  at_start_ = true;
  start_size_ = 0;
  pos_ = end_ = 0;
  long_line_.clear();
  deferred_failure_ = Error();
  return file_->Rewind();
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
//
// Each line of the record is stored in the row once, and a cell is the run
// of it between its separators (or its quotes). Only a quoted cell with a
// doubled quote or a line break in it is not such a run: its text is put
// together in quoted_ and stored when the cell ends.
void Reader::ParseRecord(LineSource::Line line, Row* row, Error* failure) {
  enum class State {
    kCellStart,      // before a cell's white space
    kUnquoted,       // inside an unquoted cell
    kQuoted,         // inside a quoted cell
    kQuoteInQuoted,  // right after a quote inside a quoted cell
  };
  const char* p = line.bytes.data();
  const char* end = p + line.bytes.size();
  // The line in hand and where the row stores it.
  const char* line_start = p;
  size_t line_at = row->AppendBytes(line.bytes);
  // Of a quoted cell: where the part of its text still on the line begins,
  // and whether quoted_ holds the text before that part.
  const char* run = nullptr;
  bool put_together = false;
  State state = State::kCellStart;
  for (;;) {
    switch (state) {
      case State::kCellStart:
        p = SkipWhiteSpace(p, end);
        if (p != end && *p == '"') {
          run = ++p;
          put_together = false;
          state = State::kQuoted;
          break;
        }
        // Nothing but white space left makes an empty last cell.
        state = State::kUnquoted;
        [[fallthrough]];

      case State::kUnquoted: {
        const char* const comma = FindInLine(p, end, ',');
        row->AddCell(line_at + (p - line_start), comma - p);
        if (comma == end) return;
        p = comma + 1;
        state = State::kCellStart;
        break;
      }

      case State::kQuoted: {
        const char* const quote = FindInLine(p, end, '"');
        if (quote != end) {
          p = quote + 1;
          state = State::kQuoteInQuoted;
          break;
        }
        // No quote on the rest of the line. A rest without even an LF ends
        // the cell (only the end of input leaves one); otherwise the rest
        // joins the cell with its LF, and the next line goes on with it,
        // unless the file failed on this line.
        if (p != end || line.has_lf) {
          PutTogether(&run, end, &put_together);
          if (line.has_lf) quoted_.push_back('\n');
          if (!failure->present() && lines_.Next(&line, failure) != LineSource::Status::kEnd) {
            p = run = line_start = line.bytes.data();
            end = p + line.bytes.size();
            line_at = row->AppendBytes(line.bytes);
            break;
          }
        }
        AddQuotedCell(row, line_at + (run - line_start), run, end, put_together);
        return;
      }

      case State::kQuoteInQuoted:
        // A quote before a comma or the end of the line ends the cell.
        if (p == end || *p == ',') {
          AddQuotedCell(row, line_at + (run - line_start), run, p - 1, put_together);
          if (p == end) return;
          ++p;
          state = State::kCellStart;
          break;
        }
        // "" stands for one quote. A quote before any other byte is data,
        // and that byte is the cell's next.
        if (*p == '"') {
          PutTogether(&run, p, &put_together);
          run = ++p;
        }
        state = State::kQuoted;
        break;
    }
  }
}

void Reader::PutTogether(const char** run, const char* stop, bool* put_together) {
  if (!*put_together) quoted_.clear();
  quoted_.append(*run, stop);
  *run = stop;
  *put_together = true;
}

void Reader::AddQuotedCell(Row* row, size_t run_at, const char* run, const char* stop,
                           bool put_together) {
  if (!put_together) {
    row->AddCell(run_at, stop - run);
    return;
  }
  quoted_.append(run, stop);
  row->AddCell(row->AppendBytes(quoted_), quoted_.size());
}

}  // namespace trellisk::csv

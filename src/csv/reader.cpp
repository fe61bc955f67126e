#include "csv/reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "text/utf8.h"
#include "text/white_space.h"

namespace trellisk::csv {
namespace {

// The first `c` in [p, end), or `end`.
inline const char* Find(const char* p, const char* end, char c) {
  const void* at = std::memchr(p, c, end - p);
  return at != nullptr ? static_cast<const char*>(at) : end;
}

// Skips the white space at the start of [p, end).
inline const char* SkipWhiteSpace(const char* p, const char* end) {
  while (p != end && text::MayBoundWhiteSpace(*p)) {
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
      if (end_ == 0) {
        // No byte came before the failure: the first line is empty.
        *line = TakeRest(/*has_lf=*/false);
        *failure = std::move(error);
        return Status::kFailure;
      }
      // The lines before the failure come first; the read after them
      // meets it.
      start_failure_ = std::move(error);
    }
  }
  size_t scan = pos_;  // the bytes before it on the line hold no LF
  for (;;) {
    char* const buffer = buffer_.data();
    const char* const lf = Find(buffer + scan, buffer + end_, '\n');
    if (lf != buffer + end_) {
      *line = {WithoutCr(std::string_view(buffer + pos_, lf - (buffer + pos_))), /*has_lf=*/true};
      pos_ = lf + 1 - buffer;
      return Status::kLine;
    }
    // Keep the partial line at the front and read more behind it; a line
    // that fills the whole buffer doubles it.
    if (pos_ > 0) {
      std::memmove(buffer, buffer + pos_, end_ - pos_);
      end_ -= pos_;
      pos_ = 0;
    } else if (end_ == buffer_.size()) {
      buffer_.resize(2 * end_);
    }
    scan = end_;
    size_t got = 0;
    Error error = start_failure_.present()
                      ? std::exchange(start_failure_, Error())
                      : file_->Read(buffer_.data() + end_, buffer_.size() - end_, &got);
    if (error.present() || got == 0) {
      // The end of input or a failure ends the line. The buffer is left
      // empty, so a file rewound after the end of input is read from byte 0.
      if (!error.present() && end_ == 0) return Status::kEnd;
      *line = TakeRest(/*has_lf=*/false);
      if (!error.present()) return Status::kLine;
      *failure = std::move(error);
      return Status::kFailure;
    }
    end_ += got;
  }
}

LineSource::Line LineSource::TakeRest(bool has_lf) {
  const Line line{WithoutCr(std::string_view(buffer_.data() + pos_, end_ - pos_)), has_lf};
  pos_ = end_ = 0;
  return line;
}

Error LineSource::ReadStart() {
  if (!at_start_) return Error();
  const size_t size = std::min(kStartSize, buffer_.size());
  Error error;
  while (end_ < size) {
    size_t got = 0;
    error = file_->Read(buffer_.data() + end_, buffer_.size() - end_, &got);
    if (error.present() || got == 0) break;
    end_ += got;
  }
  if (error.present() && end_ == 0) return error;
  at_start_ = false;
  start_size_ = std::min(end_, kStartSize);
  std::memcpy(start_, buffer_.data(), start_size_);
  if (start().starts_with(text::kUtf8Signature)) pos_ = text::kUtf8Signature.size();
  return error;
}

Error LineSource::Rewind() {
  at_start_ = true;
  start_size_ = 0;
  start_failure_ = Error();
  pos_ = end_ = 0;
  return file_->Rewind();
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

// The dialect (reader.h) departs from common CSV in its white space, its
// lenient quotes and in never failing. The line is stored in the row once,
// and a cell is a run of it: the byte at `base` is stored at `at`. Only a
// quoted cell with a doubled quote or a line break in it is not such a
// run: its text is put together behind everything stored, piece by piece,
// and a line that such a cell runs on to is stored only from where the
// cell ends.
void Reader::ParseRecord(LineSource::Line line, Row* row, Error* failure) {
  Cursor c{line, line.bytes.data(), line.bytes.data() + line.bytes.size(), line.bytes.data(),
           row->AppendBytes(line.bytes)};
  for (;;) {
    // Unquoted cells, each to the next comma, until a quoted one or the end
    // (white space alone makes an empty last cell); a rest of n bytes holds
    // at most n + 1 cells.
    Row::Run* run = row->ReserveRuns(c.end - c.p + 1);
    const char* p = c.p;
    for (;;) {
      if (p != c.end && text::MayBoundWhiteSpace(*p)) p = SkipWhiteSpace(p, c.end);
      if (p != c.end && *p == '"') break;
      const char* const comma = Find(p, c.end, ',');
      *run++ = Row::Run{c.at + static_cast<size_t>(p - c.base), static_cast<size_t>(comma - p)};
      if (comma == c.end) {
        row->EndRuns(run);
        return;
      }
      p = comma + 1;
    }
    row->EndRuns(run);
    c.p = p;
    if (!ParseQuotedCell(&c, row, failure)) return;
  }
}

bool Reader::ParseQuotedCell(Cursor* c, Row* row, Error* failure) {
  // [run, p) is the part of the cell's text on this line that is not yet
  // put together; `joined` is where the put-together text starts.
  const char* p = c->p + 1;
  const char* run = p;
  const char* stop;  // where the cell's text ends on the last line
  size_t joined = SIZE_MAX;
  size_t joined_size = 0;
  const auto join = [&](const char* piece_end) {
    const size_t where = row->AppendBytes(std::string_view(run, piece_end - run));
    if (joined == SIZE_MAX) joined = where;
    joined_size += piece_end - run;
    run = piece_end;
  };
  bool stored = true;  // the line in hand is stored from c->base on
  for (;;) {
    const char* const quote = Find(p, c->end, '"');
    if (quote != c->end) {
      p = quote + 1;
      if (p == c->end || *p == ',') {  // the closing quote
        stop = quote;
        break;
      }
      // "" stands for one quote. A quote before any other byte is data,
      // and that byte is the cell's next.
      if (*p == '"') {
        join(p);
        run = ++p;
      }
      continue;
    }
    // No quote on the rest of the line, which joins the cell with its LF.
    // The next line goes on with it, unless the line lacks even an LF and
    // has no rest (only the end of input leaves one) or the file failed on
    // it; then the cell ends with what it holds, and so does the record.
    join(c->end);
    if (c->line.has_lf) {
      row->AppendBytes("\n");
      ++joined_size;
    }
    if ((p != c->end || c->line.has_lf) && !failure->present() &&
        lines_.Next(&c->line, failure) != LineSource::Status::kEnd) {
      p = run = c->line.bytes.data();
      c->end = p + c->line.bytes.size();
      stored = false;
      continue;
    }
    stop = p = c->end;
    break;
  }
  if (joined == SIZE_MAX) {
    row->AddCell(c->at + (run - c->base), stop - run);
  } else {
    join(stop);
    row->AddCell(joined, joined_size);
  }
  if (p == c->end) return false;
  c->p = ++p;
  if (!stored) {
    // The cell ran on to this line, which is stored from here on.
    c->base = p;
    c->at = row->AppendBytes(std::string_view(p, c->end - p));
  }
  return true;
}

}  // namespace trellisk::csv

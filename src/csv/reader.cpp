#include "csv/reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "text/white_space.h"

namespace trellisk::csv {
namespace {

// The most runs a record asks room for at once: all a line up to this
// length can hold.
constexpr size_t kRunsAhead = 4096;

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
// lenient quotes and in never failing. A stretch of unquoted cells is
// stored in the row as it stands on the line, each cell a run of it; a
// quoted cell's text is put together behind it, and the line goes on being
// stored from where that cell ends. So the row holds each byte of the
// record at most once.
void Reader::ParseRecord(LineSource::Line line, Row* row, Error* failure) {
  Cursor c{line, line.bytes.data(), line.bytes.data() + line.bytes.size()};
  for (;;) {
    // The stretch from `base` on is stored at `at` once it ends.
    const char* const base = c.p;
    const size_t at = row->stored();
    const char* p = c.p;
    for (;;) {
      // Unquoted cells, each to the next comma, until a quoted one or the
      // end (white space alone makes an empty last cell). A rest of n bytes
      // holds at most n + 1 cells: a short rest gets room for all of them,
      // a long one is cut where the room ends and more is made, so that a
      // long line's runs grow with the cells found, not with its bytes.
      const size_t rest = static_cast<size_t>(c.end - p) + 1;
      size_t room;
      Row::Run* run = row->ReserveRuns(std::min(rest, kRunsAhead), &room);
      // The i-th cell from p starts at p + i or later, so a comma before
      // `stop` leaves room for the cell after it.
      const char* const stop = rest <= room ? c.end : p + (room - 1);
      const char* comma;
      for (;;) {
        if (p != c.end && text::MayBoundWhiteSpace(*p)) p = SkipWhiteSpace(p, c.end);
        if (p != c.end && *p == '"') {
          comma = nullptr;
          break;
        }
        comma = Find(p, c.end, ',');
        *run++ = Row::Run{at + static_cast<size_t>(p - base), static_cast<size_t>(comma - p)};
        if (comma >= stop) break;
        p = comma + 1;
      }
      row->EndRuns(run);
      if (comma == nullptr) break;  // a quoted cell starts at p
      if (comma == c.end) {
        row->AppendBytes(std::string_view(base, c.end - base));
        return;
      }
      p = comma + 1;
    }
    row->AppendBytes(std::string_view(base, p - base));
    c.p = p;
    if (!ParseQuotedCell(&c, row, failure)) return;
  }
}

bool Reader::ParseQuotedCell(Cursor* c, Row* row, Error* failure) {
  const size_t begin = row->stored();
  const char* p = c->p + 1;
  const char* piece = p;  // the cell's text on this line not yet stored starts here
  for (;;) {
    const char* const quote = Find(p, c->end, '"');
    if (quote != c->end) {
      p = quote + 1;
      if (p == c->end || *p == ',') {  // the closing quote
        row->AppendBytes(std::string_view(piece, quote - piece));
        break;
      }
      // "" stands for one quote. A quote before any other byte is data,
      // and that byte is the cell's next.
      if (*p == '"') {
        row->AppendBytes(std::string_view(piece, p - piece));
        piece = ++p;
      }
      continue;
    }
    // No quote on the rest of the line, which joins the cell with its LF.
    // The next line goes on with it, unless the line lacks even an LF and
    // has no rest (only the end of input leaves one) or the file failed on
    // it; then the cell ends with what it holds, and so does the record.
    row->AppendBytes(std::string_view(piece, c->end - piece));
    if (c->line.has_lf) row->AppendBytes("\n");
    if ((p != c->end || c->line.has_lf) && !failure->present() &&
        lines_.Next(&c->line, failure) != LineSource::Status::kEnd) {
      p = piece = c->line.bytes.data();
      c->end = p + c->line.bytes.size();
      continue;
    }
    p = c->end;
    break;
  }
  row->AddCell(begin, row->stored() - begin);
  if (p == c->end) return false;
  c->p = p + 1;
  return true;
}

}  // namespace trellisk::csv

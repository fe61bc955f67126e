#include "csv/reader.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "csv/row_cutter.h"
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

// Cuts the unquoted cells of the row's text from `*from` on, each to the
// next comma, until a quoted one or the end (white space alone makes an
// empty last cell). Returns true with `*from` at the quote of a quoted cell,
// false at the end of the record.
bool CutUnquotedCells(Row* row, size_t* from) {
  const ByteBuffer& text = RowCutter::Text(row);
  RowCutter cutter(row);
  const char* const start = text.data();
  const char* const end = start + text.size();
  const char* p = start + *from;
  for (;;) {
    if (p != end && text::MayBoundWhiteSpace(*p)) p = SkipWhiteSpace(p, end);
    if (p != end && *p == '"') {
      *from = static_cast<size_t>(p - start);
      return true;
    }
    const char* const comma = Find(p, end, ',');
    cutter.PutCell(static_cast<size_t>(p - start), static_cast<size_t>(comma - p));
    if (comma == end) return false;
    p = comma + 1;
  }
}

// Takes the quoted cell's text on the line in hand into the cell, from
// `*piece` on, looking for quotes from `*p` on. Returns true at the closing
// quote, with `*p` just behind it; false when the line ends first, all its
// text taken.
bool CutQuotedText(RowCutter& cutter, const ByteBuffer& text, size_t* p, size_t* piece) {
  const char* const t = text.data();
  const size_t end = text.size();
  for (;;) {
    const char* const quote = Find(t + *p, t + end, '"');
    if (quote == t + end) {
      cutter.AddToCell(*piece, end - *piece);
      return false;
    }
    const size_t at = static_cast<size_t>(quote - t);
    *p = at + 1;
    if (*p == end || t[*p] == ',') {  // the closing quote
      cutter.AddToCell(*piece, at - *piece);
      return true;
    }
    // "" stands for one quote. A quote before any other byte is data,
    // and that byte is the cell's next.
    if (t[*p] == '"') {
      cutter.AddToCell(*piece, *p - *piece);
      *piece = ++*p;
    }
  }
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
  ByteBuffer& text = RowCutter::Text(row);
  ReadResult result;
  bool has_lf = false;
  for (;;) {
    // The line goes a byte behind the start, where the first cell's length
    // byte goes.
    text.Resize(1);
    const LineSource::Status status = lines_.Next(&text, &has_lf, &result.failure);
    if (status == LineSource::Status::kEnd) {
      RowCutter::EndText(row);
      result.status = ReadStatus::kEndOfInput;
      return result;
    }
    // Empty lines are skipped; a failure before any byte gives an empty cell.
    if (status == LineSource::Status::kFailure || text.size() > 1) break;
  }
  result.line = lines_.count();
  ParseRecord(row, has_lf, &result.failure);
  RowCutter::EndText(row);
  if (expected_width_ == 0) expected_width_ = row->size();
  if (result.failure.present()) {
    result.status = ReadStatus::kFileFailure;
  } else if (row->size() != expected_width_) {
    result.status = ReadStatus::kWrongWidth;
  }
  return result;
}

// The dialect (reader.h) departs from common CSV in its white space, its
// lenient quotes and in never failing. The record's text is cut into cells
// where it stands in the row (csv/row_cutter.h): an unquoted cell is mostly
// left where it is, its length byte taking the place of the comma before
// it; a quoted cell's pieces are moved together, and the lines after its
// first are read in behind it. So the row holds the record once, and never
// more than one line of text not yet cut.
void Reader::ParseRecord(Row* row, bool has_lf, Error* failure) {
  size_t from = 1;  // where the next cell's text starts
  while (CutUnquotedCells(row, &from) && CutQuotedCell(row, &from, &has_lf, failure)) {
  }
}

bool Reader::CutQuotedCell(Row* row, size_t* from, bool* has_lf, Error* failure) {
  ByteBuffer& text = RowCutter::Text(row);
  RowCutter cutter(row);
  cutter.StartCell();
  size_t p = *from + 1;
  size_t piece = p;  // the cell's text on this line not yet taken starts here
  while (!CutQuotedText(cutter, text, &p, &piece)) {
    // No quote on the rest of the line, which joined the cell: the LF and
    // the next line are put where the cell ends. The next line goes on with
    // the cell, unless this one lacks even an LF and has no rest (only the
    // end of input leaves one) or the file failed on it; then the cell ends
    // with what it holds, and so does the record.
    const bool rest = p != text.size();
    const bool had_lf = *has_lf;
    text.Resize(cutter.cell_end());
    if (had_lf) text.Append("\n", 1);
    piece = cutter.cell_end();
    p = text.size();
    if (!(rest || had_lf) || failure->present() ||
        lines_.Next(&text, has_lf, failure) == LineSource::Status::kEnd) {
      cutter.AddToCell(piece, text.size() - piece);
      break;
    }
  }
  cutter.FinishCell();
  if (p == text.size()) return false;
  *from = p + 1;
  return true;
}

}  // namespace trellisk::csv

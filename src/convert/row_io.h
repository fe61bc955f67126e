#ifndef TRELLISK_CONVERT_ROW_IO_H_
#define TRELLISK_CONVERT_ROW_IO_H_

#include <cstdint>
#include <string_view>

#include "csv/reader.h"
#include "csv/row.h"
#include "csv/writer.h"
#include "platform/env.h"

namespace trellisk::convert {

// The reads and writes of a conversion, and every way they end the process:
// a failure of the input file (other than its end) and a failed write or
// flush of the output go to FatalErr with the file's own error text. A width
// error never does: the row that came with it is used like any other.
//
// bench/count splits its instruction count by these names: ReadRow and
// SkipRows are the reader's, WriteRow and OutputRecord the writer's. A
// rename here renames them there too.

// The input's first bytes, a UTF-8 signature included (see
// csv::Reader::ReadFirstBytes).
std::string_view ReadFirstBytes(platform::Env& env, csv::Reader& reader);

// Reads the next record into `*row`. Returns the reader's line count where
// the record starts (csv::ReadResult::line, 1 or more), which tells its
// line in the file; 0 at the end of input.
int64_t ReadRow(platform::Env& env, csv::Reader& reader, csv::Row* row);

// ReadRow for the records that carry something: a record whose every cell
// is blank (empty after trimming), such as a spreadsheet's trailing ",,,,",
// is skipped. Returns what ReadRow returns.
int64_t ReadNonBlankRow(platform::Env& env, csv::Reader& reader, csv::Row* row);

// Rewinds the input for a second pass from its first record.
void Rewind(platform::Env& env, csv::Reader& reader);

// Reads and drops `n` records. Returns false when the end of input came
// first.
bool SkipRows(platform::Env& env, csv::Reader& reader, int n);

// Writes one output record and flushes it to the file. Nothing more is
// written after the first failure.
void WriteRow(platform::Env& env, csv::Writer& writer, const csv::Row& row);

// An output record made as it is written, a cell at a time. End ends the
// record and flushes it, as WriteRow does; the next cells make the next
// record.
class OutputRecord {
 public:
  OutputRecord(platform::Env& env, csv::Writer& writer) : env_(env), writer_(writer) {}
  OutputRecord(const OutputRecord&) = delete;
  OutputRecord& operator=(const OutputRecord&) = delete;

  void Add(std::string_view cell) { writer_.WriteCell(cell); }
  void End();

 private:
  platform::Env& env_;
  csv::Writer& writer_;
};

}  // namespace trellisk::convert

#endif  // TRELLISK_CONVERT_ROW_IO_H_

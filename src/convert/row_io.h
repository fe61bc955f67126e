#ifndef TRELLISK_CONVERT_ROW_IO_H_
#define TRELLISK_CONVERT_ROW_IO_H_

#include <span>
#include <string_view>

#include "csv/reader.h"
#include "csv/row.h"
#include "csv/writer.h"
#include "platform/env.h"

namespace trellisk::convert {

// Reads the next record into `*row` for a conversion pass. Returns false at
// the end of input. A width error is ignored: the row that came with it is
// returned like any other. A failure of the input file ends the process
// through FatalErr with the file's own error text, so a file that fails on
// every read cannot keep a pass going.
bool ReadRow(platform::Env& env, csv::Reader& reader, csv::Row* row);

// Writes one output record and flushes it to the file. The first failure of
// the write or of the flush ends the process through FatalErr with the
// output file's error text; nothing more is written after it.
void WriteRow(platform::Env& env, csv::Writer& writer, std::span<const std::string_view> cells);
void WriteRow(platform::Env& env, csv::Writer& writer, const csv::Row& row);

}  // namespace trellisk::convert

#endif  // TRELLISK_CONVERT_ROW_IO_H_

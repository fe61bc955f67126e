#include "convert/row_io.h"

#include "loghelper/fatal.h"
#include "text/trim.h"

namespace trellisk::convert {

std::string_view ReadFirstBytes(platform::Env& env, csv::Reader& reader) {
  loghelper::FatalErr(env, reader.ReadFirstBytes());
  return reader.first_bytes();
}

int64_t ReadRow(platform::Env& env, csv::Reader& reader, csv::Row* row) {
  const csv::ReadResult result = reader.Read(row);
  switch (result.status) {
    case csv::ReadStatus::kRow:
    case csv::ReadStatus::kWrongWidth:
      return result.line;
    case csv::ReadStatus::kEndOfInput:
      return 0;
    case csv::ReadStatus::kFileFailure:
      loghelper::FatalErr(env, result.ToError());
      return 0;  // not reached: FatalErr ends the process
  }
  return 0;
}

int64_t ReadNonBlankRow(platform::Env& env, csv::Reader& reader, csv::Row* row) {
  while (const int64_t line = ReadRow(env, reader, row)) {
    for (const std::string_view cell : *row) {
      if (!text::IsBlank(cell)) return line;
    }
  }
  return 0;
}

void Rewind(platform::Env& env, csv::Reader& reader) { loghelper::FatalErr(env, reader.Rewind()); }

bool SkipRows(platform::Env& env, csv::Reader& reader, int n) {
  csv::Row row;
  for (int i = 0; i < n; ++i) {
    if (!ReadRow(env, reader, &row)) return false;
  }
  return true;
}

void WriteRow(platform::Env& env, csv::Writer& writer, const csv::Row& row) {
  loghelper::FatalErr(env, writer.Write(row));
  loghelper::FatalErr(env, writer.Flush());
}

void OutputRecord::End() {
  loghelper::FatalErr(env_, writer_.EndRecord());
  loghelper::FatalErr(env_, writer_.Flush());
}

}  // namespace trellisk::convert

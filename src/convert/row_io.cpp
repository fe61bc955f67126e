#include "convert/row_io.h"

#include "loghelper/fatal.h"

namespace trellisk::convert {

bool ReadRow(platform::Env& env, csv::Reader& reader, csv::Row* row) {
  const csv::ReadResult result = reader.Read(row);
  switch (result.status) {
    case csv::ReadStatus::kRow:
    case csv::ReadStatus::kWrongWidth:
      return true;
    case csv::ReadStatus::kEndOfInput:
      return false;
    case csv::ReadStatus::kFileFailure:
      loghelper::FatalErr(env, result.ToError());
      return false;  // not reached: FatalErr ends the process
  }
  return false;
}

void WriteRow(platform::Env& env, csv::Writer& writer, std::span<const std::string_view> cells) {
  loghelper::FatalErr(env, writer.Write(cells));
  loghelper::FatalErr(env, writer.Flush());
}

void WriteRow(platform::Env& env, csv::Writer& writer, const csv::Row& row) {
  loghelper::FatalErr(env, writer.Write(row));
  loghelper::FatalErr(env, writer.Flush());
}

}  // namespace trellisk::convert

#include "convert/row_io.h"

#include "loghelper/fatal.h"
#include "text/trim.h"

namespace trellisk::convert {

std::string_view ReadFirstBytes(platform::Env& env, csv::Reader& reader) {
  loghelper::FatalErr(env, reader.ReadFirstBytes());
  return reader.first_bytes();
}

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

bool ReadNonBlankRow(platform::Env& env, csv::Reader& reader, csv::Row* row) {
  while (ReadRow(env, reader, row)) {
    for (size_t i = 0; i < row->size(); ++i) {
      if (!text::IsBlank((*row)[i])) return true;
    }
  }
  return false;
}

void Rewind(platform::Env& env, csv::Reader& reader) { loghelper::FatalErr(env, reader.Rewind()); }

bool SkipRows(platform::Env& env, csv::Reader& reader, int n) {
  csv::Row row;
  for (int i = 0; i < n; ++i) {
    if (!ReadRow(env, reader, &row)) return false;
  }
  return true;
}

namespace {

template <typename Cells>
void WriteAndFlush(platform::Env& env, csv::Writer& writer, const Cells& cells) {
  loghelper::FatalErr(env, writer.Write(cells));
  loghelper::FatalErr(env, writer.Flush());
}

}  // namespace

void WriteRow(platform::Env& env, csv::Writer& writer, std::span<const std::string_view> cells) {
  WriteAndFlush(env, writer, cells);
}

void WriteRow(platform::Env& env, csv::Writer& writer, const csv::Row& row) {
  WriteAndFlush(env, writer, row);
}

}  // namespace trellisk::convert

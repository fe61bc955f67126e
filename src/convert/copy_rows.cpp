#include "convert/copy_rows.h"

#include "convert/row_io.h"
#include "csv/row.h"

namespace trellisk::convert {

void CopyRows(platform::Env& env, HeaderDetection detection, csv::Reader& reader,
              csv::Writer& writer) {
  WriteRow(env, writer, detection.headerRow);
  detection.ReleaseRows();
  csv::Row row;
  while (ReadRow(env, reader, &row)) WriteRow(env, writer, row);
}

}  // namespace trellisk::convert

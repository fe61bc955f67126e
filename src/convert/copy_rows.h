#ifndef TRELLISK_CONVERT_COPY_ROWS_H_
#define TRELLISK_CONVERT_COPY_ROWS_H_

#include "convert/header_detection.h"
#include "csv/reader.h"
#include "csv/writer.h"
#include "platform/env.h"

namespace trellisk::convert {

// The plain copy: writes `headerRow`, then every row left in `reader` at its
// own width, cells as the reader returned them, each flushed on its own.
// Rows stream through one at a time; the header's rows are let go once the
// header is written. A read failure of the input or a failed write or flush
// ends the process through FatalErr.
//
// bench/count finds the mode's own instructions by this function's name: a
// rename renames it there too.
void CopyRows(platform::Env& env, HeaderDetection detection, csv::Reader& reader,
              csv::Writer& writer);

}  // namespace trellisk::convert

#endif  // TRELLISK_CONVERT_COPY_ROWS_H_

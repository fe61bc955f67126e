#ifndef TRELLISK_CSV_WRITER_H_
#define TRELLISK_CSV_WRITER_H_

#include <cstddef>
#include <span>
#include <string_view>

#include "csv/row.h"
#include "platform/env.h"
#include "platform/error.h"

namespace trellisk::csv {

// Writes records in the program's CSV dialect through one 4096-byte buffer.
// Once a write to the file has failed, every later Write and Flush returns
// the same error and writes nothing more.
class Writer {
 public:
  static constexpr size_t kBufferSize = 4096;

  explicit Writer(platform::OutputFile* file);
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Appends one record; bytes reach the file when the buffer fills.
  Error Write(std::span<const std::string_view> cells);
  Error Write(const Row& row);
  // Hands every buffered byte to the file.
  Error Flush();
};

}  // namespace trellisk::csv

#endif  // TRELLISK_CSV_WRITER_H_

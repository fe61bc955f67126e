#ifndef TRELLISK_FUZZ_FUZZ_SUPPORT_H_
#define TRELLISK_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "csv/reader.h"
#include "csv/row.h"
#include "fnv1a.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace trellisk::fuzz {

// Ends the run with a message when a property does not hold; libFuzzer
// records the input as a crash, and the replay program fails.
inline void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "property violated: %s\n", what);
  std::abort();
}

// One record as the reader gave it.
struct Record {
  csv::ReadStatus status;
  int64_t line;
  csv::Row row;

  friend bool operator==(const Record&, const Record&) = default;
};

// Reads every record of `reader` up to the end of input, from a file that
// never fails. Every record takes at least one line, so more records than
// `input_size` + 1 means the reader is not moving on.
inline std::vector<Record> ReadRecords(csv::Reader& reader, size_t input_size) {
  std::vector<Record> records;
  csv::Row row;
  while (true) {
    const csv::ReadResult result = reader.Read(&row);
    Check(result.status != csv::ReadStatus::kFileFailure,
          "no failure from a file that never fails");
    if (result.status == csv::ReadStatus::kEndOfInput) return records;
    Check(row.size() >= 1, "a record has at least one cell");
    records.push_back(Record{result.status, result.line, row});
    Check(records.size() <= input_size + 1, "the reader moves on");
  }
}

// A seed that follows the input's bytes, so that a fuzz input always
// replays with the same read sizes.
inline uint64_t SeedOf(std::string_view data) { return Fnv1a(data); }

// Read sizes drawn from `seed` (for testing::MemoryInputFile): mostly small,
// some of about 4 KiB, some larger. A read fills at most the room left in
// the reader's buffer, so a buffer of BufferSize(seed) is mostly filled to
// its end, and the reader's own 64 KiB one in pieces of these sizes.
inline std::vector<size_t> ChunkSizes(uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<size_t> sizes(16);
  for (size_t& size : sizes) {
    switch (rng() % 4) {
      case 0:
        size = 1 + rng() % 8;
        break;
      case 1:
        size = 1 + rng() % 300;
        break;
      case 2:
        size = 4090 + rng() % 12;
        break;
      default:
        size = 1 + rng() % 9000;
        break;
    }
  }
  return sizes;
}

// A reader's buffer size drawn from `seed`: small (the line source allows 2
// bytes at least), so that a fuzz input's lines are longer than the buffer,
// which never grows, and come in many pieces, a CR held back at the
// buffer's end among them.
inline size_t BufferSize(uint64_t seed) { return 4 + seed % 61; }

// What reading gives back for a cell the writer wrote: a line break inside
// quotes reads as one LF, so a CR right before an LF is lost.
inline std::string AsReadBack(std::string_view cell) {
  std::string out;
  for (size_t i = 0; i < cell.size(); ++i) {
    if (cell[i] == '\r' && i + 1 < cell.size() && cell[i + 1] == '\n') continue;
    out += cell[i];
  }
  return out;
}

// Adjusts `rows`, the rows expected back from the `written` bytes: a file
// that begins with the UTF-8 signature reads without it. Only the first
// row's first cell, written without quotes, can put it there, so that cell
// reads back without it and without the white space after it; a row that is
// that cell alone and nothing else is an empty line then, which reading
// skips.
inline void ExpectSignatureSkipped(std::string_view written,
                                   std::vector<std::vector<std::string>>* rows) {
  if (!written.starts_with(text::kUtf8Signature) || rows->empty()) return;
  std::string& first = rows->front().front();
  std::string_view rest = std::string_view(first).substr(text::kUtf8Signature.size());
  if (rows->front().size() == 1 && rest.empty()) {
    rows->erase(rows->begin());
    return;
  }
  while (const size_t n = text::WhiteSpaceLengthAtStart(rest)) rest.remove_prefix(n);
  first = std::string(rest);
}

}  // namespace trellisk::fuzz

#endif  // TRELLISK_FUZZ_FUZZ_SUPPORT_H_

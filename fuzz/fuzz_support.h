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

// A seed that follows the input's bytes, so that a fuzz input always
// replays with the same read sizes.
inline uint64_t SeedOf(std::string_view data) {
  uint64_t h = 14695981039346656037u;  // FNV-1a
  for (const char c : data) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211u;
  }
  return h;
}

// Read sizes drawn from `seed` (for testing::MemoryInputFile): mostly small,
// some close to the reader's 4096-byte buffer, some larger than it.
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

#ifndef TRELLISK_FUZZ_FNV1A_H_
#define TRELLISK_FUZZ_FNV1A_H_

#include <cstdint>
#include <string_view>

namespace trellisk::fuzz {

// The 64-bit FNV-1a hash of `s`'s bytes: plain and stable from run to run
// and from build to build, for a seed derived from a text.
inline uint64_t Fnv1a(std::string_view s) {
  uint64_t hash = 0xcbf29ce484222325;
  for (const char c : s) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3;
  return hash;
}

}  // namespace trellisk::fuzz

#endif  // TRELLISK_FUZZ_FNV1A_H_

#ifndef TRELLISK_CONVERT_TEXT_HASH_H_
#define TRELLISK_CONVERT_TEXT_HASH_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace trellisk::convert {

// A fast hash of a short text for the pivot's tables, eight bytes at a time;
// the same text always gives the same value within a run.
inline uint64_t HashText(std::string_view s) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15u;
  const char* p = s.data();
  size_t n = s.size();
  uint64_t h = n * kMul;
  uint64_t word;
  for (; n > 8; n -= 8, p += 8) {
    std::memcpy(&word, p, 8);
    h = (h ^ word) * kMul;
    h ^= h >> 29;
  }
  if (n >= 4) {  // 4 to 8 bytes left: two overlapping 4-byte loads
    uint32_t head;
    uint32_t tail;
    std::memcpy(&head, p, 4);
    std::memcpy(&tail, p + n - 4, 4);
    word = uint64_t{head} << 32 | tail;
  } else {  // 0 to 3 bytes: the first, the middle and the last
    word = n == 0 ? 0
                  : uint64_t{static_cast<unsigned char>(p[0])} << 16 |
                        uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 |
                        static_cast<unsigned char>(p[n - 1]);
  }
  h = (h ^ word) * 0xFF51AFD7ED558CCDu;
  h ^= h >> 32;
  h *= 0xC4CEB9FE1A85EC53u;
  return h ^ (h >> 29);
}

// HashText for the standard containers, comparing as string_view.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return static_cast<size_t>(HashText(s)); }
};

}  // namespace trellisk::convert

#endif  // TRELLISK_CONVERT_TEXT_HASH_H_

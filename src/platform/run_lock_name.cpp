#include "platform/run_lock_name.h"

#include <cstdint>

#include "text/lower_case.h"

namespace trellisk::platform {

std::string RunLockMutexName(std::string_view full_path) {
  // FNV-1a: 64 bits spread well enough to tell directories apart.
  std::uint64_t hash = 0xcbf29ce484222325;
  for (const char c : text::LowerCase(full_path)) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3;
  }
  std::string name = "Local\\Trellisk run in ";
  for (int shift = 60; shift >= 0; shift -= 4)
    name.push_back("0123456789abcdef"[(hash >> shift) & 0xF]);
  return name;
}

}  // namespace trellisk::platform

#include "platform/run_lock_name.h"

#include <cstdint>

#include "text/fnv1a.h"
#include "text/lower_case.h"

namespace trellisk::platform {

std::string RunLockMutexName(std::string_view full_path) {
  // 64 bits spread well enough to tell directories apart.
  const std::uint64_t hash = text::Fnv1a(text::LowerCase(full_path));
  std::string name = "Local\\Trellisk run in ";
  for (int shift = 60; shift >= 0; shift -= 4)
    name.push_back("0123456789abcdef"[(hash >> shift) & 0xF]);
  return name;
}

}  // namespace trellisk::platform

#include "platform/env.h"

namespace trellisk::platform {

std::string Path::Display() const {
  if (dir.empty()) return name;
  std::string shown;
  shown.reserve(dir.size() + 1 + name.size());
  shown.append(dir).append(1, '\\').append(name);
  return shown;
}

}  // namespace trellisk::platform

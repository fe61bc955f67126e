#include "platform/name_limit.h"

#include "platform/utf16.h"

namespace trellisk::platform {

bool FitsWindowsNameLimit(std::string_view name) {
  return Utf8ToUtf16(name).size() <= kMaxWindowsNameUnits;
}

bool ExceedsAnyNameLimit(std::string_view name) {
  return name.size() > kMaxWineHostNameBytes || !FitsWindowsNameLimit(name);
}

}  // namespace trellisk::platform

#include "platform/device_name.h"

#include <cstddef>

namespace trellisk::platform {

namespace {

constexpr std::string_view kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
constexpr std::string_view kNumberedDevices[] = {"COM", "LPT"};
// What follows a numbered device: the system counts the Latin-1
// superscripts ¹, ² and ³ as digits too.
constexpr std::string_view kDeviceNumbers[] = {
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3",
};

// True when `text` is `upper` in any letter case; `upper` is ASCII capitals.
bool EqualsIgnoringCase(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c =
        text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
    if (c != upper[i]) return false;
  }
  return true;
}

bool IsNumberedDevice(std::string_view stem) {
  for (const std::string_view device : kNumberedDevices) {
    if (stem.size() <= device.size() ||
        !EqualsIgnoringCase(stem.substr(0, device.size()), device)) {
      continue;
    }
    for (const std::string_view number : kDeviceNumbers) {
      if (stem.substr(device.size()) == number) return true;
    }
  }
  return false;
}

}  // namespace

bool IsWindowsDeviceName(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  while (stem.ends_with(' ')) stem.remove_suffix(1);
  for (const std::string_view device : kDevices) {
    if (EqualsIgnoringCase(stem, device)) return true;
  }
  return IsNumberedDevice(stem);
}

}  // namespace trellisk::platform

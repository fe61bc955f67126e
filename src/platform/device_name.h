#ifndef TRELLISK_PLATFORM_DEVICE_NAME_H_
#define TRELLISK_PLATFORM_DEVICE_NAME_H_

#include <string_view>

namespace trellisk::platform {

// True when Windows takes the entry name `name` (UTF-8) for a device under
// the classic path rules, which most programs follow: its stem, the part
// before the first dot with any blanks at its end dropped, is CON, PRN,
// AUX, NUL, CONIN$, CONOUT$, or COM or LPT followed by one digit 0 to 9 or
// one of the superscripts ¹, ² and ³, in any letter case ("con",
// "Nul.csv", "aux .csv", "COM¹.txt", "lpt9.x.y"). The program itself
// reaches such a file as a file (platform/path_form.h); another program
// opening it by the same name reaches the device instead.
bool IsWindowsDeviceName(std::string_view name);

}  // namespace trellisk::platform

#endif  // TRELLISK_PLATFORM_DEVICE_NAME_H_

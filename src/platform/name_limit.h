#ifndef TRELLISK_PLATFORM_NAME_LIMIT_H_
#define TRELLISK_PLATFORM_NAME_LIMIT_H_

#include <cstddef>
#include <string_view>

namespace trellisk::platform {

// The longest entry name Windows file systems hold (NTFS, exFAT, the long
// names of FAT), in UTF-16 units.
inline constexpr size_t kMaxWindowsNameUnits = 255;

// The longest entry name of the POSIX file system that a Windows program
// under Wine writes to, in bytes of UTF-8.
inline constexpr size_t kMaxWineHostNameBytes = 255;

// True when the entry name `name` (UTF-8, as the program carries names)
// takes at most kMaxWindowsNameUnits units in the UTF-16 the system is
// given (platform/utf16.h): a character above U+FFFF takes two, and every
// ill-formed part becomes one U+FFFD.
bool FitsWindowsNameLimit(std::string_view name);

// True when `name` is over kMaxWindowsNameUnits or over
// kMaxWineHostNameBytes: a create that the system failed as a missing file
// or path or as an invalid name then failed for the name's length, which
// Windows (through "\\?\") and Wine do not say in so many words.
bool ExceedsAnyNameLimit(std::string_view name);

}  // namespace trellisk::platform

#endif  // TRELLISK_PLATFORM_NAME_LIMIT_H_

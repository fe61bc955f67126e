#ifndef TRELLISK_PLATFORM_PATH_FORM_H_
#define TRELLISK_PLATFORM_PATH_FORM_H_

#include <string>
#include <string_view>

namespace trellisk::platform {

// The path the Win32 side hands to the system for the entry `name` of a
// directory: "\\?\", the directory's full path as GetFullPathNameW made it
// (`directory`; a UNC path becomes "\\?\UNC\server\share\...", a path in
// the "\\?\" or "\\.\" form keeps its rest), a backslash, and `name`
// untouched; the directory alone when `name` is empty. The classic rules,
// which "\\?\" turns off, would take a name such as "NUL", "aux.csv" or
// "COM1.csv" for a device, drop a trailing dot or space from a name, and
// refuse a path beyond MAX_PATH; making the whole path full would apply them
// to the name, so only the directory's part is made full. When the system
// gave no full path (`directory` empty), the path goes as `composed`,
// relative to the working directory.
std::u16string SystemPath(std::u16string_view directory, std::u16string_view name,
                          std::u16string_view composed);

}  // namespace trellisk::platform

#endif  // TRELLISK_PLATFORM_PATH_FORM_H_

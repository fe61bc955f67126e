#ifndef TRELLISK_PLATFORM_RUN_LOCK_NAME_H_
#define TRELLISK_PLATFORM_RUN_LOCK_NAME_H_

#include <string>
#include <string_view>

namespace trellisk::platform {

// The name of the Windows mutex that a run holds while it converts in the
// working directory whose full path (GetFullPathNameW of ".", in UTF-8) is
// `full_path`. Two spellings of one path that differ in letter case only
// give the same name, since Windows' file systems take them for one
// directory (the case is folded by the simple lower-case mapping, which
// pairs the same letters as the file systems' upper-casing but for a few
// rare ones, such as the Kelvin sign); any other two paths give two names,
// but for a chance of one in 2^64. The name is in the session's namespace
// ("Local\"), holds no other backslash and is short whatever the path's
// length, as an object name must be.
std::string RunLockMutexName(std::string_view full_path);

}  // namespace trellisk::platform

#endif  // TRELLISK_PLATFORM_RUN_LOCK_NAME_H_

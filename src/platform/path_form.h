#ifndef TRELLISK_PLATFORM_PATH_FORM_H_
#define TRELLISK_PLATFORM_PATH_FORM_H_

namespace trellisk::platform {

// The classic path limit, as GetFullPathNameW counts a path (UTF-16 units,
// its terminating NUL included): MAX_PATH, less 12 because a directory must
// leave room for an 8.3 name in it. A full path this long or longer breaks it.
inline constexpr unsigned long kClassicPathLimit = 260 - 12;

// What the Win32 side finds out about a path as the program composed it
// (directory, one backslash, name; relative to the working directory) before
// handing it to the system.
struct PathFacts {
  // The name's last UTF-16 unit; 0 when there is no name (the directory
  // itself).
  char16_t name_last_unit = 0;
  // The size GetFullPathNameW asks for to make the composed path absolute
  // (units, NUL included); 0 when it cannot.
  unsigned long full_path_size = 0;
};

// The form in which a path goes to the system.
enum class PathForm {
  // Relative, exactly as composed: what every ordinary path gets.
  kAsComposed,
  // "\\?\" and the full path, which lifts the classic limit.
  kExtendedLength,
  // "\\?\" and the directory's full path, then the name untouched. The
  // classic rules drop a trailing dot or space from a name, which then
  // reaches another file or none; making the whole path absolute would drop
  // them too.
  kExtendedDirectoryThenName,
};

// The form for a path with these facts: a name ending in a dot or a space
// keeps it; a full path at or beyond the classic limit goes in the
// extended-length form; anything else as composed, also when the system
// cannot make it absolute.
PathForm ChoosePathForm(const PathFacts& facts);

}  // namespace trellisk::platform

#endif  // TRELLISK_PLATFORM_PATH_FORM_H_

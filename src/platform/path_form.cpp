#include "platform/path_form.h"

namespace trellisk::platform {

std::u16string SystemPath(std::u16string_view directory, std::u16string_view name,
                          std::u16string_view composed) {
  if (directory.empty()) return std::u16string(composed);
  std::u16string path = u"\\\\?\\";
  if (directory.starts_with(u"\\\\?\\") || directory.starts_with(u"\\\\.\\")) {
    path.append(directory.substr(4));
  } else if (directory.starts_with(u"\\\\")) {
    path.append(u"UNC\\").append(directory.substr(2));
  } else {
    path.append(directory);
  }
  if (name.empty()) return path;
  if (!path.ends_with(u'\\')) path.push_back(u'\\');
  return path.append(name);
}

}  // namespace trellisk::platform

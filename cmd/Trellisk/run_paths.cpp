#include "run_paths.h"

#include <algorithm>

namespace trellisk {
namespace {

constexpr size_t kStampDigits = 14;
constexpr std::string_view kPartialEnd = ".csv.partial";

}  // namespace

platform::Path QueueDir() { return platform::Path{"", std::string(FilesDirname)}; }
platform::Path OutputDir() { return platform::Path{"", std::string(FileWritename)}; }
platform::Path ArchiveDir() { return platform::Path{"", std::string(ArchiveDirname)}; }

platform::Path OutputPath(std::string_view name, std::string_view stamp) {
  std::string file(name);
  file.append(1, '.').append(stamp).append(".csv");
  return platform::Path{std::string(FileWritename), std::move(file)};
}

platform::Path ArchivePath(std::string_view name, std::string_view stamp) {
  std::string file(stamp);
  file.append(1, '.').append(name);
  return platform::Path{std::string(ArchiveDirname), std::move(file)};
}

platform::Path PartialPath(const platform::Path& output) {
  return platform::Path{output.dir, output.name + ".partial"};
}

namespace {

bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool ParseArchivedName(std::string_view file, std::string* name) {
  if (file.size() < kStampDigits + 2 || file[kStampDigits] != '.' ||
      !AllDigits(file.substr(0, kStampDigits))) {
    return false;
  }
  name->assign(file.substr(kStampDigits + 1));
  return true;
}

bool ParsePartialName(std::string_view file, std::string* name, std::string* stamp) {
  // <name> . <14 digits> .csv.partial, the name one byte at least.
  if (file.size() < 1 + 1 + kStampDigits + kPartialEnd.size() || !file.ends_with(kPartialEnd)) {
    return false;
  }
  const std::string_view digits =
      file.substr(file.size() - kPartialEnd.size() - kStampDigits, kStampDigits);
  const size_t dot = file.size() - kPartialEnd.size() - kStampDigits - 1;
  if (file[dot] != '.' || !AllDigits(digits)) return false;
  name->assign(file.substr(0, dot));
  stamp->assign(digits);
  return true;
}

}  // namespace trellisk

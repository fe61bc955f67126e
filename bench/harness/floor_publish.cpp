// The floor of many small outputs: publishes COUNT copies of an existing CSV
// file (the program's own output, made beforehand) in DIR, each the way an
// output is published, and does nothing else:
//
//   floor_publish [--no-sync] EXPECTED DIR COUNT
//
// For each copy: create DIR/out-N.csv.partial exclusively, write the records
// with one write call per record, sync the file's data, close it, rename it
// to DIR/out-N.csv without replacing anything and sync DIR. --no-sync leaves
// both syncs out, so that their share can be told from the rest. A record
// ends at a line feed outside quotes.

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "file_io.h"

namespace {

std::vector<std::string_view> Records(std::string_view bytes) {
  std::vector<std::string_view> records;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '"') {
      quoted = !quoted;
    } else if (bytes[i] == '\n' && !quoted) {
      records.push_back(bytes.substr(start, i + 1 - start));
      start = i + 1;
    }
  }
  if (start < bytes.size()) records.push_back(bytes.substr(start));
  return records;
}

bool Fail(const std::string& what) {
  std::fprintf(stderr, "floor_publish: %s: %s\n", what.c_str(), std::strerror(errno));
  return false;
}

bool Publish(int dir, const std::string& name, const std::vector<std::string_view>& records,
             bool sync) {
  const std::string partial = name + ".partial";
  const int fd = ::openat(dir, partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return Fail("create " + partial);
  for (const std::string_view record : records) {
    if (!WriteAll(fd, record.data(), record.size())) return Fail("write " + partial);
  }
  if (sync && ::fsync(fd) != 0) return Fail("sync " + partial);
  if (::close(fd) != 0) return Fail("close " + partial);
  if (::renameat2(dir, partial.c_str(), dir, name.c_str(), RENAME_NOREPLACE) != 0) {
    return Fail("rename " + partial);
  }
  if (sync && ::fsync(dir) != 0) return Fail("sync the directory");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool sync = !(argc > 1 && std::strcmp(argv[1], "--no-sync") == 0);
  const int first = sync ? 1 : 2;
  if (argc - first != 3) {
    std::fprintf(stderr, "usage: floor_publish [--no-sync] EXPECTED DIR COUNT\n");
    return 2;
  }
  std::string bytes;
  if (!ReadWhole(argv[first], &bytes)) {
    std::perror(argv[first]);
    return 1;
  }
  const std::vector<std::string_view> records = Records(bytes);
  const int dir = ::open(argv[first + 1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    std::perror(argv[first + 1]);
    return 1;
  }
  const long count = std::strtol(argv[first + 2], nullptr, 10);
  for (long i = 0; i < count; ++i) {
    if (!Publish(dir, "out-" + std::to_string(i) + ".csv", records, sync)) return 1;
  }
  return 0;
}

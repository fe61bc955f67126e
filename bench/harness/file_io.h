// The plain POSIX reads and writes the floors make, each the least a
// program can do.

#ifndef TRELLISK_BENCH_HARNESS_FILE_IO_H_
#define TRELLISK_BENCH_HARNESS_FILE_IO_H_

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

// Writes all `n` bytes at `p`, retrying after interrupts and short writes.
inline bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Reads the file `path` whole, in reads of 64 KiB, appending its bytes to
// `*bytes` when given and dropping them otherwise.
inline bool ReadWhole(const char* path, std::string* bytes = nullptr) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  static char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ::close(fd);
      return got == 0;
    }
    if (bytes != nullptr) bytes->append(buffer, static_cast<size_t>(got));
  }
}

#endif  // TRELLISK_BENCH_HARNESS_FILE_IO_H_

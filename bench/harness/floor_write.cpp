// The floor that flushing every record sets: writes the records of an
// existing CSV file (the program's own output, made beforehand) to a new
// file with one write call per record, and does nothing else.
//
//   floor_write EXPECTED OUTPUT [INPUT...]
//
// A record ends at a line feed outside quotes. Each INPUT named is first read
// whole, in reads of 64 KiB, and dropped: the floor of a job that reads its
// input more than once names it as often as the job reads it.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "file_io.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: floor_write EXPECTED OUTPUT [INPUT...]\n");
    return 2;
  }
  for (int i = 3; i < argc; ++i) {
    if (!ReadWhole(argv[i])) {
      std::perror(argv[i]);
      return 1;
    }
  }
  const int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (in < 0 || out < 0) {
    std::perror("open");
    return 1;
  }
  std::vector<char> buffer(1 << 20);
  size_t held = 0;  // bytes of an unfinished record at the buffer's start
  bool quoted = false;
  size_t scanned = 0;
  for (;;) {
    if (held == buffer.size()) buffer.resize(buffer.size() * 2);
    const ssize_t got = ::read(in, buffer.data() + held, buffer.size() - held);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::perror("read");
      return 1;
    }
    if (got == 0) break;
    const size_t end = held + static_cast<size_t>(got);
    size_t start = 0;
    for (size_t i = scanned; i < end; ++i) {
      const char c = buffer[i];
      if (c == '"') {
        quoted = !quoted;
      } else if (c == '\n' && !quoted) {
        if (!WriteAll(out, buffer.data() + start, i + 1 - start)) {
          std::perror("write");
          return 1;
        }
        start = i + 1;
      }
    }
    held = end - start;
    std::memmove(buffer.data(), buffer.data() + start, held);
    scanned = held;
  }
  if (held > 0 && !WriteAll(out, buffer.data(), held)) {
    std::perror("write");
    return 1;
  }
  if (::close(out) != 0) {
    std::perror("close");
    return 1;
  }
  return 0;
}

// Prints the number of CSV records in each file named, one count a line:
// a record ends at a line feed outside quotes, or at the end of a file that
// does not end in one. Empty lines are not records.

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  std::vector<char> buffer(1 << 20);
  for (int a = 1; a < argc; ++a) {
    std::FILE* f = std::fopen(argv[a], "rb");
    if (f == nullptr) {
      std::perror(argv[a]);
      return 1;
    }
    unsigned long long records = 0;
    bool quoted = false;
    bool in_record = false;  // bytes seen since the last record ended
    size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) {
      for (size_t i = 0; i < got; ++i) {
        const char c = buffer[i];
        if (c == '"') quoted = !quoted;
        if (c == '\n' && !quoted) {
          records += in_record;
          in_record = false;
        } else {
          in_record = true;
        }
      }
    }
    if (std::ferror(f)) {
      std::perror(argv[a]);
      return 1;
    }
    std::fclose(f);
    std::printf("%llu\n", records + in_record);
  }
  return 0;
}

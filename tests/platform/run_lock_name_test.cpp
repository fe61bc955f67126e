/*
 * Checks the mutex name that RunLockMutexName derives from a directory path: two spellings of one
 * directory must share a name, different directories must not, and the name must have a fixed
 * shape whatever the path's length.
 */
#include "platform/run_lock_name.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace trellisk::platform {
namespace {

TEST(RunLockMutexName, OneNamePerDirectoryWhateverTheLetterCase) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // The umlaut and Cyrillic rows need case folding beyond ASCII, yet ö and o stay distinct.
  // `C:\a\bc` and `C:\ab\c` differ only in where the separator stands, so its position has to
  // count.
  const Case cases[] = {
      {"C:\\Trellisk", "C:\\Trellisk", true},
      {"C:\\Trellisk", "c:\\TRELLISK", true},
      {"C:\\Users\\Anna\\Fragebögen", "C:\\USERS\\ANNA\\FRAGEBÖGEN", true},
      {"C:\\Данные", "c:\\данные", true},
      {"\\\\server\\share\\Trellisk", "\\\\SERVER\\Share\\trellisk", true},
      {"C:\\Trellisk", "D:\\Trellisk", false},
      {"C:\\Trellisk", "C:\\Trellisk-1.1.0", false},
      {"C:\\Trellisk", "C:\\Trellisk\\archive", false},
      {"C:\\a\\bc", "C:\\ab\\c", false},
      {"C:\\Trellisk", "C:\\Trellisk ", false},
      {"C:\\Fragebögen", "C:\\Fragebogen", false},
      {"C:\\", "C:\\Trellisk", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunLockMutexName(c.a) == RunLockMutexName(c.b), c.same) << c.a << " | " << c.b;
  }
}

TEST(RunLockMutexName, IsAValidObjectNameForAnyPath) {
  // The session's namespace, then no backslash; well below the limit of
  // MAX_PATH characters even for a path of 32,000.
  const std::string paths[] = {
      "C:\\Trellisk", "C:\\", "\\\\server\\share\\x", "C:\\" + std::string(32000, 'x'), "",
  };
  for (const std::string& path : paths) {
    const std::string name = RunLockMutexName(path);
    // regex_match must cover the whole name, so nothing may follow the 16 lowercase hex digits: 38
    // characters in all, for the empty path too.
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(Local\\Trellisk run in [0-9a-f]{16})")))
        << name;
  }
}

}  // namespace
}  // namespace trellisk::platform

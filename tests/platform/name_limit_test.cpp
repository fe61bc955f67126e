#include "platform/name_limit.h"

#include <gtest/gtest.h>

#include <string>

namespace trellisk::platform {
namespace {

// `unit` `n` times.
std::string Times(const std::string& unit, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += unit;
  return s;
}

TEST(NameLimit, CountsTheUtf16UnitsTheSystemIsGiven) {
  const std::string two = "\xC3\xA9";            // é: two bytes, one unit
  const std::string three = "\xE2\x82\xAC";      // €: three bytes, one unit
  const std::string four = "\xF0\x9F\x98\x80";   // an emoji: four bytes, two units
  const std::string surrogate = "\xED\xA0\x80";  // a lone surrogate: one unit
  struct Case {
    const char* what;
    std::string name;
    bool fits_windows;
    bool exceeds_any;
  };
  const Case cases[] = {
      {"254 ASCII", std::string(254, 'n'), true, false},
      {"255 ASCII", std::string(255, 'n'), true, false},
      {"256 ASCII", std::string(256, 'n'), false, true},
      // Within 255 units, but over 255 bytes for a POSIX file system.
      {"255 two-byte", Times(two, 255), true, true},
      {"256 two-byte", Times(two, 256), false, true},
      {"127 two-byte and one ASCII", Times(two, 127) + "n", true, false},
      {"128 two-byte", Times(two, 128), true, true},
      {"85 three-byte", Times(three, 85), true, false},
      {"two- and three-byte, 255 units", Times(two, 128) + Times(three, 127), true, true},
      {"two- and three-byte, 256 units", Times(two, 128) + Times(three, 128), false, true},
      {"255 three-byte", Times(three, 255), true, true},
      {"256 three-byte", Times(three, 256), false, true},
      {"127 four-byte and one ASCII", Times(four, 127) + "n", true, true},
      {"128 four-byte", Times(four, 128), false, true},
      {"63 four-byte and 3 ASCII", Times(four, 63) + "nnn", true, false},
      {"lone surrogates", Times(surrogate, 85), true, false},
      // Each ill-formed part becomes one U+FFFD, as the system is given it.
      {"255 stray bytes", std::string(255, '\x80'), true, false},
      {"256 stray bytes", std::string(256, '\xFF'), false, true},
      {"255 truncated sequences", Times("\xE2\x82", 255), true, true},
      {"256 truncated sequences", Times("\xE2\x82", 256), false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitsWindowsNameLimit(c.name), c.fits_windows) << c.what;
    EXPECT_EQ(ExceedsAnyNameLimit(c.name), c.exceeds_any) << c.what;
  }
}

}  // namespace
}  // namespace trellisk::platform

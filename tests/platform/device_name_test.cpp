#include "platform/device_name.h"

#include <gtest/gtest.h>

namespace trellisk::platform {
namespace {

TEST(DeviceName, TheStemBeforeTheFirstDotDecides) {
  struct Case {
    const char* name;
    bool device;
  };
  const Case cases[] = {
      // Each device, in any letter case, with or without an extension.
      {"con", true},
      {"CON.csv", true},
      {"Prn.csv", true},
      {"aux", true},
      {"NUL", true},
      {"nul.csv.20210309140305.csv", true},
      {"conin$.csv", true},
      {"CONOUT$", true},
      {"com0", true},
      {"COM1.csv", true},
      {"lpt9.x.y", true},
      {"Lpt5", true},
      // The Latin-1 superscripts count as digits; other superscripts do not.
      {"COM\xC2\xB9.csv", true},
      {"com\xC2\xB2", true},
      {"LPT\xC2\xB3.txt", true},
      {"COM\xE2\x81\xB4.csv", false},  // superscript four
      // Blanks at the end of the stem are dropped; anywhere else they count.
      {"con .csv", true},
      {"nul   ", true},
      {"aux  .x", true},
      {" con.csv", false},
      {"co n.csv", false},
      // A device name with more before the dot is an ordinary name.
      {"null.csv", false},
      {"aux_report.csv", false},
      {"com10.csv", false},
      {"lpt", false},
      {"com.csv", false},
      {"COMA", false},
      {"conin", false},
      {"conout$$", false},
      {"xcon.csv", false},
      // No stem at all.
      {".con", false},
      {"", false},
      {".", false},
      {"survey.csv", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsWindowsDeviceName(c.name), c.device) << c.name;
  }
}

}  // namespace
}  // namespace trellisk::platform

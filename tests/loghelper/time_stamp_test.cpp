#include "loghelper/time_stamp.h"

#include <gtest/gtest.h>

namespace trellisk::loghelper {
namespace {

TEST(TimeStamp, EachFieldIsZeroPaddedInBothForms) {
  struct Case {
    platform::LocalTime time;
    const char* log;
    const char* name;
  };
  const Case cases[] = {
      {{2021, 3, 9, 14, 3, 5}, "2021/03/09 14:03:05", "20210309140305"},
      {{987, 12, 31, 0, 0, 0}, "0987/12/31 00:00:00", "09871231000000"},
      {{2027, 1, 1, 23, 59, 59}, "2027/01/01 23:59:59", "20270101235959"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LogStamp(c.time), c.log);
    EXPECT_EQ(NameStamp(c.time), c.name);
  }
}

}  // namespace
}  // namespace trellisk::loghelper

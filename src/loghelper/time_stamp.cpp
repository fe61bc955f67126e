#include "loghelper/time_stamp.h"

#include <cstddef>
#include <cstdio>

namespace trellisk::loghelper {
namespace {

// `t` by `format`, which takes its six fields from the year to the second.
std::string Format(const char* format, const platform::LocalTime& t) {
  char text[32];
  const int n =
      std::snprintf(text, sizeof text, format, t.year, t.month, t.day, t.hour, t.minute, t.second);
  return std::string(text, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace

std::string LogStamp(const platform::LocalTime& time) {
  return Format("%04d/%02d/%02d %02d:%02d:%02d", time);
}

std::string NameStamp(const platform::LocalTime& time) {
  return Format("%04d%02d%02d%02d%02d%02d", time);
}

}  // namespace trellisk::loghelper

#ifndef TRELLISK_LOGHELPER_TIME_STAMP_H_
#define TRELLISK_LOGHELPER_TIME_STAMP_H_

#include <string>

#include "platform/env.h"

namespace trellisk::loghelper {

// The two ways a local time is written, zero-padded, the year in four digits.

// "YYYY/MM/DD hh:mm:ss": how a log line starts.
std::string LogStamp(const platform::LocalTime& time);

// "YYYYMMDDhhmmss": the run's stamp in the names of its outputs and
// archived exports.
std::string NameStamp(const platform::LocalTime& time);

}  // namespace trellisk::loghelper

#endif  // TRELLISK_LOGHELPER_TIME_STAMP_H_

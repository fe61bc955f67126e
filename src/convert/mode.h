#ifndef TRELLISK_CONVERT_MODE_H_
#define TRELLISK_CONVERT_MODE_H_

namespace trellisk::convert {

// The conversion an input gets, chosen once from its header (ModeOf in
// header_detection.h).
enum class Mode { kCopy, kFold, kPivot };

}  // namespace trellisk::convert

#endif  // TRELLISK_CONVERT_MODE_H_

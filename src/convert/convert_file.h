#ifndef TRELLISK_CONVERT_CONVERT_FILE_H_
#define TRELLISK_CONVERT_CONVERT_FILE_H_

#include <cstddef>
#include <optional>
#include <vector>

#include "configparser/text_map.h"
#include "convert/finding.h"
#include "platform/env.h"

namespace trellisk::convert {

// What the user is told about a converted file beyond its success line.
struct ConvertReport {
  std::vector<Finding> findings;  // in the order of Finding (FindingsOf)
  PivotLosses pivot = {};         // the figures and names the pivot's findings tell
};

// Told how many times the conversion reads its input through, once the
// header search has chosen the mode: twice for a questionnaire, else once.
class ReadingsListener {
 public:
  virtual ~ReadingsListener() = default;
  virtual void Readings(int n) = 0;
};

// Converts one input file into one output file: finds the header row, then
// pivots a questionnaire answer list, folds a transaction list or copies any
// other table. An input that begins with the UTF-8 signature EF BB BF gives
// an output that begins with it too; the signature is no part of the first
// cell. Both files are left open for the caller to close. A read failure of
// the input (other than its end), a failed rewind and a failed write or
// flush of the output end the process through FatalErr with the failing
// operation's own text; rows flushed before stay in the output. `listener`,
// if any, hears how many readings the mode makes before it makes them.
ConvertReport ConvertFile(platform::Env& env, platform::InputFile& csvFile,
                          platform::OutputFile& outgoingFile,
                          const std::optional<configparser::TextMap>& questionnaireColumnMaps,
                          ReadingsListener* listener = nullptr);

}  // namespace trellisk::convert

#endif  // TRELLISK_CONVERT_CONVERT_FILE_H_

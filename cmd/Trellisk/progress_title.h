#ifndef TRELLISK_CMD_TRELLISK_PROGRESS_TITLE_H_
#define TRELLISK_CMD_TRELLISK_PROGRESS_TITLE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/convert_file.h"
#include "platform/env.h"
#include "platform/input_file_wrapper.h"

namespace trellisk {

// The console title while entry `index` of `count` (from 1) converts:
// "Trellisk - NAME (i of n)", or with the share of its bytes read so far,
// "Trellisk - 42% of NAME (i of n)". The console's lines are fixed, and a
// large export would otherwise show nothing for minutes.
std::string EntryTitle(std::string_view name, size_t index, size_t count);
std::string EntryTitle(int percent, std::string_view name, size_t index, size_t count);

// The entry's input as the conversion reads it, showing the entry's title
// from the start and, once the entry has taken more than a moment, the
// share of its bytes read, at most a few times a second. A conversion that
// reads the input twice (the pivot) counts each reading for half. Every
// other call passes on to the input.
class ProgressTitle final : public platform::InputFileWrapper, public convert::ReadingsListener {
 public:
  // The pause before the share shows, and the least time between titles.
  static constexpr int64_t kMomentMs = 1000;
  static constexpr int64_t kEveryMs = 250;

  // `size` is the input's size as it was opened.
  ProgressTitle(platform::Env& env, platform::InputFile& input, uint64_t size,
                std::string_view name, size_t index, size_t count);

  Error Read(char* dst, size_t n, size_t* got) override;
  Error Rewind() override;

  void Readings(int n) override { readings_ = n; }

 private:
  platform::Env& env_;
  uint64_t size_;
  std::string name_;
  size_t index_;
  size_t count_;
  int64_t started_ms_;
  int64_t shown_ms_ = 0;
  int shown_percent_ = -1;  // none yet
  int readings_ = 1;
  int reading_ = 0;    // readings finished, counted at each rewind
  uint64_t read_ = 0;  // bytes read in this reading
};

}  // namespace trellisk

#endif  // TRELLISK_CMD_TRELLISK_PROGRESS_TITLE_H_

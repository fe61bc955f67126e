#include "progress_title.h"

#include <algorithm>

namespace trellisk {
namespace {

// "Trellisk - WHAT (i of n)"
std::string Title(std::string_view what, size_t index, size_t count) {
  std::string title = "Trellisk - ";
  title.append(what).append(" (").append(std::to_string(index)).append(" of ");
  return title.append(std::to_string(count)).append(")");
}

}  // namespace

std::string EntryTitle(std::string_view name, size_t index, size_t count) {
  return Title(name, index, count);
}

std::string EntryTitle(int percent, std::string_view name, size_t index, size_t count) {
  return Title(std::to_string(percent) + "% of " + std::string(name), index, count);
}

ProgressTitle::ProgressTitle(platform::Env& env, platform::InputFile& input, uint64_t size,
                             std::string_view name, size_t index, size_t count)
    : InputFileWrapper(&input),
      env_(env),
      size_(size),
      name_(name),
      index_(index),
      count_(count),
      started_ms_(env.Milliseconds()) {
  env_.ShowConsoleTitle(EntryTitle(name_, index_, count_));
}

Error ProgressTitle::Read(char* dst, size_t n, size_t* got) {
  Error error = target()->Read(dst, n, got);
  read_ += *got;
  if (size_ == 0) return error;
  const int64_t now = env_.Milliseconds();
  if (now - started_ms_ < kMomentMs || now - shown_ms_ < kEveryMs) return error;
  // A file that grew while it is read stops at the end of its reading.
  const uint64_t done = uint64_t(reading_) * size_ + std::min(read_, size_);
  const int percent = static_cast<int>(done * 100 / (uint64_t(readings_) * size_));
  if (percent != shown_percent_) {
    env_.ShowConsoleTitle(EntryTitle(percent, name_, index_, count_));
    shown_percent_ = percent;
    shown_ms_ = now;
  }
  return error;
}

Error ProgressTitle::Rewind() {
  reading_ = std::min(reading_ + 1, readings_ - 1);
  read_ = 0;
  return target()->Rewind();
}

}  // namespace trellisk

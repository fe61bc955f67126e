#ifndef TRELLISK_CMD_TRELLISK_PARTIAL_OUTPUT_H_
#define TRELLISK_CMD_TRELLISK_PARTIAL_OUTPUT_H_

#include <memory>
#include <string_view>

#include "platform/env.h"

namespace trellisk {

// An output under its partial name that removes itself when a write, sync
// or close of it fails, before the failure is passed on (and the run ends
// with its log line): a full disk is then as full as before the run, and
// the next run does not fail at once for want of the room it took. The
// file is closed first, as Windows removes no open file.
class PartialOutput final : public platform::OutputFile {
 public:
  PartialOutput(platform::Env& env, platform::Path path, std::unique_ptr<platform::OutputFile> file)
      : env_(env), path_(std::move(path)), file_(std::move(file)) {}

  // Each returns the error it met as it stands, so that the write of every
  // record pays only for the look at it. Not inlined: the compiler would
  // otherwise guess the file it wraps to be one of these too, and check that
  // guess eight levels deep on every write.
  [[gnu::noinline]] Error Write(std::string_view data) override {
    Error error = file_->Write(data);
    if (error.present()) Remove();
    return error;
  }
  Error Sync() override {
    Error error = file_->Sync();
    if (error.present()) Remove();
    return error;
  }
  Error Close() override {
    closed_ = true;
    Error error = file_->Close();
    if (error.present()) Remove();
    return error;
  }

 private:
  // Closes the file unless it is closed, and removes it. Kept apart from
  // the calls above, which then stay short.
  [[gnu::noinline, gnu::cold]] void Remove() {
    if (!closed_) [[maybe_unused]]
      const Error ignored = file_->Close();
    closed_ = true;
    // What cannot be removed is removed by the next run.
    [[maybe_unused]] const Error ignored = env_.RemoveFile(path_);
  }

  platform::Env& env_;
  const platform::Path path_;
  const std::unique_ptr<platform::OutputFile> file_;
  bool closed_ = false;
};

}  // namespace trellisk

#endif  // TRELLISK_CMD_TRELLISK_PARTIAL_OUTPUT_H_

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
class PartialOutput : public platform::OutputFile {
 public:
  PartialOutput(platform::Env& env, platform::Path path, std::unique_ptr<platform::OutputFile> file)
      : env_(env), path_(std::move(path)), file_(std::move(file)) {}

  Error Write(std::string_view data) override { return Removed(file_->Write(data)); }
  Error Sync() override { return Removed(file_->Sync()); }
  Error Close() override {
    closed_ = true;
    return Removed(file_->Close());
  }

 private:
  // `error`, after removing the file when it is present.
  Error Removed(Error error) {
    if (!error.present()) return error;
    if (!closed_) [[maybe_unused]]
      const Error ignored = file_->Close();
    closed_ = true;
    // What cannot be removed is removed by the next run.
    [[maybe_unused]] const Error ignored = env_.RemoveFile(path_);
    return error;
  }

  platform::Env& env_;
  const platform::Path path_;
  const std::unique_ptr<platform::OutputFile> file_;
  bool closed_ = false;
};

}  // namespace trellisk

#endif  // TRELLISK_CMD_TRELLISK_PARTIAL_OUTPUT_H_

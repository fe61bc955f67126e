#ifndef TRELLISK_PLATFORM_INPUT_FILE_WRAPPER_H_
#define TRELLISK_PLATFORM_INPUT_FILE_WRAPPER_H_

#include <cstddef>

#include "platform/env.h"
#include "platform/error.h"

namespace trellisk::platform {

// An InputFile that passes every call on to `target`, which it does not
// own. A decorator derives from it and overrides only the calls it
// changes; the rest, IsDirectory and Stat among them, reach the target.
class InputFileWrapper : public InputFile {
 public:
  explicit InputFileWrapper(InputFile* target) : target_(target) {}

  InputFile* target() const { return target_; }

  Error Read(char* dst, size_t n, size_t* got) override { return target_->Read(dst, n, got); }
  Error Rewind() override { return target_->Rewind(); }
  Error Close() override { return target_->Close(); }
  Error Stat(FileFacts* facts) override { return target_->Stat(facts); }
  bool IsDirectory() const override { return target_->IsDirectory(); }
  bool OpenForWritingElsewhere() override { return target_->OpenForWritingElsewhere(); }
  Error MoveTo(const Path& to) override { return target_->MoveTo(to); }

 private:
  InputFile* target_;
};

}  // namespace trellisk::platform

#endif  // TRELLISK_PLATFORM_INPUT_FILE_WRAPPER_H_

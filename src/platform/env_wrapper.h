#ifndef TRELLISK_PLATFORM_ENV_WRAPPER_H_
#define TRELLISK_PLATFORM_ENV_WRAPPER_H_

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "platform/error.h"

namespace trellisk::platform {

// An Env that passes every call on to `target`, which it does not own. A
// decorator derives from it and overrides only the calls it changes, so
// that a call added to Env reaches the target without a word in it.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env* target) : target_(target) {}

  Env* target() const { return target_; }

  Error ListDirectory(const Path& dir, std::vector<std::string>* names) override {
    return target_->ListDirectory(dir, names);
  }
  Error OpenInput(const Path& path, DirectoryInput directory,
                  std::unique_ptr<InputFile>* file) override {
    return target_->OpenInput(path, directory, file);
  }
  Error CreateOutput(const Path& path, unsigned permissions,
                     std::unique_ptr<OutputFile>* file) override {
    return target_->CreateOutput(path, permissions, file);
  }
  Error CheckNameFree(const Path& path) override { return target_->CheckNameFree(path); }
  Error Rename(const Path& from, const Path& to) override { return target_->Rename(from, to); }
  Error RemoveFile(const Path& path) override { return target_->RemoveFile(path); }
  Error SyncDirectory(const Path& dir) override { return target_->SyncDirectory(dir); }
  bool NameFits(std::string_view name) override { return target_->NameFits(name); }
  bool NameIsDevice(std::string_view name) override { return target_->NameIsDevice(name); }

  WorkingDirectoryLock LockWorkingDirectory(const Path& file) override {
    return target_->LockWorkingDirectory(file);
  }
  void UnlockWorkingDirectory() override { target_->UnlockWorkingDirectory(); }

  void WriteStdout(std::string_view text) override { target_->WriteStdout(text); }
  void WriteStderr(std::string_view text) override { target_->WriteStderr(text); }
  void ReadStdinLine() override { target_->ReadStdinLine(); }
  void DiscardTypedInput() override { target_->DiscardTypedInput(); }
  bool ConsoleClosesWithProcess() override { return target_->ConsoleClosesWithProcess(); }
  void ShowConsoleTitle(std::string_view title) override { target_->ShowConsoleTitle(title); }
  void RestoreConsoleTitle() override { target_->RestoreConsoleTitle(); }

  int64_t Milliseconds() override { return target_->Milliseconds(); }
  LocalTime Now() override { return target_->Now(); }

  [[noreturn]] void Exit(int status) override {
    target_->Exit(status);
    std::abort();  // not reached: the compiler does not carry [[noreturn]] through a virtual call
  }

 private:
  Env* target_;
};

}  // namespace trellisk::platform

#endif  // TRELLISK_PLATFORM_ENV_WRAPPER_H_

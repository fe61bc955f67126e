#ifndef TRELLISK_TESTS_SUPPORT_FAKE_ENV_H_
#define TRELLISK_TESTS_SUPPORT_FAKE_ENV_H_

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "memory_files.h"
#include "platform/env.h"
#include "platform/error.h"

namespace trellisk::testing {

// Thrown by FakeEnv::Exit so that a test can watch a fatal end without
// losing its own process.
struct ExitCalled {
  int status;
};

// An in-memory environment: directories hold files by name, the console is
// captured, the clock stands still and Exit throws ExitCalled. Like the
// platforms, CreateOutput and Rename refuse a name that exists.
class FakeEnv : public platform::Env {
 public:
  // Files, keyed by directory and then name. A directory exists once named
  // in `dirs`; the working directory ("") always exists.
  std::map<std::string, std::map<std::string, std::string>> files;
  std::set<std::string> dirs{""};
  std::string out;  // standard output
  std::string err;  // standard error
  int stdin_reads = 0;
  int stdin_reads_while_locked = 0;  // of those, the ones made holding the run lock
  bool console_closes_with_process = false;
  platform::LocalTime now{2021, 3, 9, 14, 3, 5};
  // What LockWorkingDirectory answers, and whether this env holds the lock.
  platform::WorkingDirectoryLock lock_answer = platform::WorkingDirectoryLock::kTaken;
  bool locked = false;

  void AddFile(const std::string& dir, const std::string& name, std::string content) {
    dirs.insert(dir);
    files[dir][name] = std::move(content);
  }
  // An entry that is a directory: listed and moved like a file, it opens as
  // an empty one that says it is a directory.
  void AddFolder(const std::string& dir, const std::string& name) {
    AddFile(dir, name, "");
    folders.insert(platform::Path{dir, name}.Display());
  }
  std::set<std::string> folders;  // by Display()

  Error ListDirectory(const platform::Path& dir, std::vector<std::string>* names) override {
    names->clear();
    const std::string key = dir.Display();
    if (!dirs.count(key)) return Error::Of("open " + key + ": no such file or directory");
    for (const auto& [name, content] : files[key]) names->push_back(name);
    return Error();
  }

  Error OpenInput(const platform::Path& path, platform::DirectoryInput directory,
                  std::unique_ptr<platform::InputFile>* file) override;
  Error CreateOutput(const platform::Path& path,
                     std::unique_ptr<platform::OutputFile>* file) override;

  Error Rename(const platform::Path& from, const platform::Path& to) override {
    auto& src = files[from.dir];
    const auto it = src.find(from.name);
    if (it == src.end() || !dirs.count(to.dir)) {
      return Error::Of("rename " + from.Display() + " " + to.Display() +
                       ": no such file or directory");
    }
    if (files[to.dir].count(to.name)) {
      return Error::Of("rename " + from.Display() + " " + to.Display() + ": file exists");
    }
    std::string content = std::move(it->second);
    src.erase(it);
    files[to.dir][to.name] = std::move(content);
    return Error();
  }

  platform::WorkingDirectoryLock LockWorkingDirectory(const platform::Path&) override {
    if (locked) return platform::WorkingDirectoryLock::kTaken;
    locked = lock_answer == platform::WorkingDirectoryLock::kTaken;
    return lock_answer;
  }
  void UnlockWorkingDirectory() override { locked = false; }

  void WriteStdout(std::string_view text) override { out.append(text); }
  void WriteStderr(std::string_view text) override { err.append(text); }
  void ReadStdinLine() override {
    ++stdin_reads;
    stdin_reads_while_locked += locked;
  }
  bool ConsoleClosesWithProcess() override { return console_closes_with_process; }
  // The size of `out` at each DiscardTypedInput: what had been printed then.
  std::vector<size_t> typed_input_discards;
  void DiscardTypedInput() override { typed_input_discards.push_back(out.size()); }
  platform::LocalTime Now() override { return now; }
  [[noreturn]] void Exit(int status) override { throw ExitCalled{status}; }
};

namespace internal {

class FakeFolder : public MemoryInputFile {
 public:
  FakeFolder() : MemoryInputFile("") {}
  bool IsDirectory() const override { return true; }
};

// Writes straight into the FakeEnv's file, so the test sees every byte
// handed over so far.
class FakeOutput : public platform::OutputFile {
 public:
  explicit FakeOutput(std::string* target) : target_(target) {}
  Error Write(std::string_view data) override {
    target_->append(data);
    return Error();
  }
  Error Close() override { return Error(); }

 private:
  std::string* target_;
};

}  // namespace internal

inline Error FakeEnv::OpenInput(const platform::Path& path, platform::DirectoryInput,
                                std::unique_ptr<platform::InputFile>* file) {
  auto& dir = files[path.dir];
  const auto it = dir.find(path.name);
  if (!dirs.count(path.dir) || it == dir.end()) {
    return Error::Of("open " + path.Display() + ": no such file or directory");
  }
  if (folders.count(path.Display())) {
    *file = std::make_unique<internal::FakeFolder>();
  } else {
    *file = std::make_unique<MemoryInputFile>(it->second);
  }
  return Error();
}

inline Error FakeEnv::CreateOutput(const platform::Path& path,
                                   std::unique_ptr<platform::OutputFile>* file) {
  if (!dirs.count(path.dir)) {
    return Error::Of("create " + path.Display() + ": no such file or directory");
  }
  if (files[path.dir].count(path.name)) {
    return Error::Of("create " + path.Display() + ": file exists");
  }
  std::string& target = files[path.dir][path.name];
  *file = std::make_unique<internal::FakeOutput>(&target);
  return Error();
}

}  // namespace trellisk::testing

#endif  // TRELLISK_TESTS_SUPPORT_FAKE_ENV_H_

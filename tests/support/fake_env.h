#ifndef TRELLISK_TESTS_SUPPORT_FAKE_ENV_H_
#define TRELLISK_TESTS_SUPPORT_FAKE_ENV_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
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
// captured, the wall clock stands still and Exit throws ExitCalled. Like the
// platforms, CreateOutput, CheckNameFree and Rename refuse a name that
// exists, and CreateOutput and CheckNameFree one longer than `name_limit`,
// as Linux does. A file's write time is the number of times a writer
// changed it (see `written_while_read`). Each file has an identity of its
// own (`file_ids`), kept across a rename and shared by the names AddLink
// gives it.
class FakeEnv : public platform::Env {
 public:
  // Files, keyed by directory and then name. A directory exists once named
  // in `dirs`; the working directory ("") always exists.
  std::map<std::string, std::map<std::string, std::string>> files;
  std::set<std::string> dirs{""};
  std::set<std::string> folders;  // entries that are directories, by Display()
  std::string out;                // standard output
  std::string err;                // standard error
  int stdin_reads = 0;
  int stdin_reads_while_locked = 0;  // of those, the ones made holding the run lock
  // The size of `out` at each DiscardTypedInput: what had been printed then.
  std::vector<size_t> typed_input_discards;
  bool console_closes_with_process = false;
  // The longest entry name, in bytes, that NameFits takes: a longer one
  // fails CreateOutput and CheckNameFree with "create <path>: file name too
  // long" and name_too_long().
  size_t name_limit = 255;
  // The entry names NameIsDevice finds.
  std::set<std::string> device_names;
  // Files another program holds, by Display(): open for writing (its probe
  // finds the writer), open without sharing (its open is refused as in
  // use), or opened for writing at the run's first read of it.
  std::set<std::string> held_for_writing;
  std::set<std::string> held_exclusively;
  std::set<std::string> held_after_first_read;
  // Every console title shown, kRestoredTitle for a restore.
  std::vector<std::string> titles;
  static constexpr char kRestoredTitle[] = "(restored)";
  // The clock moves on by milliseconds_per_call at every reading.
  int64_t milliseconds = 0;
  int64_t milliseconds_per_call = 0;
  platform::LocalTime now{2021, 3, 9, 14, 3, 5};
  // What LockWorkingDirectory answers, and whether this env holds the lock.
  platform::WorkingDirectoryLock lock_answer = platform::WorkingDirectoryLock::kTaken;
  bool locked = false;
  // Permission bits by Display(): an output gets those CreateOutput was
  // given; a file without an entry has the default ones.
  std::map<std::string, unsigned> permissions;
  // Files that another program writes to while the run reads them, by
  // Display(): at the run's first read of one, it comes to hold this text
  // instead and its write time moves on; the run reads what it held when
  // it was opened.
  std::map<std::string, std::string> written_while_read;
  // Files whose name another file takes (renamed over them, with the same
  // bytes) once the run has read them, by Display(): at the run's second
  // open of one, the name stands for a new file, of an identity of its own.
  std::set<std::string> replaced_after_read;
  std::set<std::string> opened;                // every file the run opened, by Display()
  std::map<std::string, int64_t> write_times;  // by Display(); 0 if absent
  // The identity (FileFacts::file_id) of each file, by Display(): a new one
  // for each file AddFile, AddFolder or CreateOutput makes, the file's own
  // after Rename and AddLink. A name without an entry has none (0).
  std::map<std::string, uint64_t> file_ids;
  uint64_t last_file_id = 0;
  // What the run did to files and how it made them durable, in order:
  // "create P", "sync P", "close P" (outputs only), "rename P Q",
  // "remove P" and "sync D" for a directory.
  std::vector<std::string> journal;

  void AddFile(const std::string& dir, const std::string& name, std::string content) {
    dirs.insert(dir);
    files[dir][name] = std::move(content);
    file_ids[platform::Path{dir, name}.Display()] = ++last_file_id;
  }
  // Gives the file `from` the second name `to`, as a hard link does (or a
  // rename whose two names reached the disk apart): Stat tells one file
  // through both. Each name holds its own copy of the bytes, so a write
  // through one is not seen through the other.
  void AddLink(const platform::Path& from, const platform::Path& to) {
    AddFile(to.dir, to.name, files.at(from.dir).at(from.name));
    MoveFacts(from, to, /*keep_from=*/true);
  }
  // An entry that is a directory: listed and moved like a file, it opens as
  // an empty one that says it is a directory.
  void AddFolder(const std::string& dir, const std::string& name) {
    AddFile(dir, name, "");
    folders.insert(platform::Path{dir, name}.Display());
  }

  // The files of directory `dir`, null when it holds none. Looking adds no
  // entry to `files`, so a test compares them as the run left them.
  const std::map<std::string, std::string>* FilesIn(const std::string& dir) const {
    const auto it = files.find(dir);
    return it == files.end() ? nullptr : &it->second;
  }
  bool HasFile(const platform::Path& path) const {
    const auto* in = FilesIn(path.dir);
    return in != nullptr && in->count(path.name) > 0;
  }

  Error ListDirectory(const platform::Path& dir, std::vector<std::string>* names) override {
    names->clear();
    const std::string key = dir.Display();
    if (!dirs.count(key)) return Error::OfOperation("open", key, "no such file or directory");
    if (const auto* in = FilesIn(key)) {
      for (const auto& [name, content] : *in) names->push_back(name);
    }
    return Error();
  }

  Error OpenInput(const platform::Path& path, platform::DirectoryInput directory,
                  std::unique_ptr<platform::InputFile>* file) override;
  Error CreateOutput(const platform::Path& path, unsigned permission_bits,
                     std::unique_ptr<platform::OutputFile>* file) override;

  Error CheckNameFree(const platform::Path& path) override {
    if (!dirs.count(path.dir)) {
      return Error::OfOperation("create", path.Display(), "no such file or directory");
    }
    if (!NameFits(path.name)) {
      return Error::OfNameTooLong("create", path.Display(), "file name too long");
    }
    if (HasFile(path)) return Error::OfOperation("create", path.Display(), "file exists");
    return Error();
  }

  Error Rename(const platform::Path& from, const platform::Path& to) override {
    const std::string shown = from.Display() + " " + to.Display();
    if (!HasFile(from) || !dirs.count(to.dir)) {
      return Error::OfOperation("rename", shown, "no such file or directory");
    }
    if (HasFile(to)) return Error::OfOperation("rename", shown, "file exists");
    std::string content = std::move(files.at(from.dir).extract(from.name).mapped());
    files[to.dir][to.name] = std::move(content);
    MoveFacts(from, to, /*keep_from=*/false);
    journal.push_back("rename " + from.Display() + " " + to.Display());
    return Error();
  }

  Error RemoveFile(const platform::Path& path) override {
    if (!HasFile(path)) {
      return Error::OfOperation("remove", path.Display(), "no such file or directory");
    }
    files.at(path.dir).erase(path.name);
    file_ids.erase(path.Display());
    journal.push_back("remove " + path.Display());
    return Error();
  }

  Error SyncDirectory(const platform::Path& dir) override {
    journal.push_back("sync " + dir.Display());
    return Error();
  }

  bool NameFits(std::string_view name) override { return name.size() <= name_limit; }
  bool NameIsDevice(std::string_view name) override {
    return device_names.count(std::string(name)) > 0;
  }

  // Lets the writer of `path`, if any, write its text.
  void WriteWhileRead(const platform::Path& path) {
    const auto text = written_while_read.find(path.Display());
    if (text == written_while_read.end()) return;
    files[path.dir][path.name] = text->second;
    ++write_times[path.Display()];
    written_while_read.erase(text);
  }

  // What Stat tells of `path` now.
  platform::FileFacts FactsOf(const platform::Path& path) const {
    platform::FileFacts facts;
    if (HasFile(path)) facts.size = files.at(path.dir).at(path.name).size();
    if (const auto time = write_times.find(path.Display()); time != write_times.end()) {
      facts.write_time = time->second;
      facts.change_time = time->second;  // no writer here sets a time back
    }
    if (const auto bits = permissions.find(path.Display()); bits != permissions.end()) {
      facts.permissions = bits->second;
    }
    if (const auto id = file_ids.find(path.Display()); id != file_ids.end()) {
      facts.file_id = id->second;
    }
    return facts;
  }

  // Gives `to` the facts kept by name for `from` (its permissions, write
  // time and identity), which `from` loses unless `keep_from`.
  void MoveFacts(const platform::Path& from, const platform::Path& to, bool keep_from) {
    const auto move = [&](auto& by_name) {
      const auto it = by_name.find(from.Display());
      if (it == by_name.end()) return;
      by_name[to.Display()] = it->second;
      if (!keep_from) by_name.erase(from.Display());
    };
    move(permissions);
    move(write_times);
    move(file_ids);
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
  void DiscardTypedInput() override { typed_input_discards.push_back(out.size()); }
  bool ConsoleClosesWithProcess() override { return console_closes_with_process; }
  void ShowConsoleTitle(std::string_view title) override { titles.emplace_back(title); }
  void RestoreConsoleTitle() override { titles.emplace_back(kRestoredTitle); }
  int64_t Milliseconds() override { return milliseconds += milliseconds_per_call; }
  platform::LocalTime Now() override { return now; }
  [[noreturn]] void Exit(int status) override { throw ExitCalled{status}; }
};

// Runs `statement` (a callable); returns the status it gave to Exit, or
// nullopt when it returned.
template <typename Statement>
std::optional<int> ExitOf(Statement&& statement) {
  try {
    statement();
  } catch (const ExitCalled& exit) {
    return exit.status;
  }
  return std::nullopt;
}

// A working directory as a run finds it: config.json holding `config`, and
// the three directories, empty.
inline FakeEnv FakeWorkspace(const std::string& config) {
  FakeEnv env;
  env.AddFile("", "config.json", config);
  env.dirs.insert({"outgoing_questionnaire", "outgoing", "archive"});
  return env;
}

namespace internal {

// Reads the bytes the file held when opened; tells the facts the FakeEnv
// holds for it now.
class FakeInput : public MemoryInputFile {
 public:
  FakeInput(std::string data, FakeEnv* env, platform::Path path, bool folder)
      : MemoryInputFile(std::move(data)), env_(env), path_(std::move(path)), folder_(folder) {}
  Error Read(char* dst, size_t n, size_t* got) override {
    env_->WriteWhileRead(path_);
    if (env_->held_after_first_read.erase(path_.Display()) > 0) {
      env_->held_for_writing.insert(path_.Display());
    }
    return MemoryInputFile::Read(dst, n, got);
  }
  bool OpenForWritingElsewhere() override {
    return env_->held_for_writing.count(path_.Display()) > 0;
  }
  // As POSIX does: the name it was opened by moves.
  Error MoveTo(const platform::Path& to) override { return env_->Rename(path_, to); }
  Error Stat(platform::FileFacts* facts) override {
    *facts = env_->FactsOf(path_);
    return Error();
  }
  bool IsDirectory() const override { return folder_; }

 private:
  FakeEnv* env_;
  platform::Path path_;
  bool folder_;
};

// Writes straight into the FakeEnv's file, so the test sees every byte
// handed over so far.
class FakeOutput : public platform::OutputFile {
 public:
  FakeOutput(std::string* target, std::vector<std::string>* journal, std::string shown)
      : target_(target), journal_(journal), shown_(std::move(shown)) {}
  Error Write(std::string_view data) override {
    target_->append(data);
    return Error();
  }
  Error Sync() override {
    journal_->push_back("sync " + shown_);
    return Error();
  }
  Error Close() override {
    journal_->push_back("close " + shown_);
    return Error();
  }

 private:
  std::string* target_;
  std::vector<std::string>* journal_;
  std::string shown_;
};

}  // namespace internal

inline Error FakeEnv::OpenInput(const platform::Path& path, platform::DirectoryInput,
                                std::unique_ptr<platform::InputFile>* file) {
  if (!dirs.count(path.dir) || !HasFile(path)) {
    return Error::OfOperation("open", path.Display(), "no such file or directory");
  }
  const std::string shown = path.Display();
  if (held_exclusively.count(shown) > 0) {
    return Error::OfInUse("open", shown, "the file is in use by another program");
  }
  if (!opened.insert(shown).second && replaced_after_read.erase(shown) > 0) {
    file_ids[shown] = ++last_file_id;
  }
  *file = std::make_unique<internal::FakeInput>(files.at(path.dir).at(path.name), this, path,
                                                folders.count(shown) > 0);
  return Error();
}

inline Error FakeEnv::CreateOutput(const platform::Path& path, unsigned permission_bits,
                                   std::unique_ptr<platform::OutputFile>* file) {
  if (Error taken = CheckNameFree(path); taken.present()) return taken;
  std::string& target = files[path.dir][path.name];
  permissions[path.Display()] = permission_bits & 0666;
  file_ids[path.Display()] = ++last_file_id;
  journal.push_back("create " + path.Display());
  *file = std::make_unique<internal::FakeOutput>(&target, &journal, path.Display());
  return Error();
}

}  // namespace trellisk::testing

#endif  // TRELLISK_TESTS_SUPPORT_FAKE_ENV_H_

// The POSIX side of the platform seam.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/env.h"
#include "platform/error.h"

namespace trellisk::platform {
namespace {

// The joined native path. The name is appended whole: a backslash in it is
// an ordinary byte of one file name on POSIX, never a separator.
std::string NativePath(const Path& path) {
  if (path.dir.empty()) return path.name;
  return path.dir + "/" + path.name;
}

// The C library's description of `error_number`, starting in lower case as
// it stands mid-line.
std::string Describe(int error_number) {
  std::string text = std::strerror(error_number);
  if (!text.empty()) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text;
}

// "<operation> <shown>: <description of error_number>".
Error PosixError(std::string_view operation, std::string_view shown, int error_number) {
  if (error_number == ENAMETOOLONG) {
    return Error::OfNameTooLong(operation, shown, Describe(error_number));
  }
  return Error::OfOperation(operation, shown, Describe(error_number));
}

// open(2), retried after interrupts: the descriptor, or -1 with errno set.
int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Writes all of `data`, retrying after interrupts and short writes.
int WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// The directory that holds the entry `native` names, as open(2) takes it.
std::string DirectoryOf(const std::string& native) {
  const size_t slash = native.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : native.substr(0, slash);
}

// Syncs the entries of directory `dir`; 0 or the errno. EINVAL, a file
// system that cannot sync a directory, leaves nothing to wait for.
int SyncEntries(const std::string& dir) {
  const int fd = OpenRetrying(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int e = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return e == EINVAL ? 0 : e;
}

// Ends a move by hard link once `to` names the file as well: the new name
// is on the disk before the old one goes, and the old one goes to the disk
// after it. A failure takes the new name away again; 0 or the errno.
int DropOldName(const std::string& from, const std::string& to) {
  int e = SyncEntries(DirectoryOf(to));
  if (e == 0) {
    if (::unlink(from.c_str()) == 0) {
      // Moved: a failure here shows in the caller's own sync of the directory.
      [[maybe_unused]] const int ignored = SyncEntries(DirectoryOf(from));
      return 0;
    }
    e = errno;
  }
  ::unlink(to.c_str());  // the file stays under its old name only
  return e;
}

// Moves `from` to `to` unless `to` exists; 0 or the errno. RENAME_NOREPLACE
// does that in one step. Where the file system refuses the flag (EINVAL,
// ENOSYS) a hard link takes its place, since making one fails on an existing
// name, and the old name is then removed (DropOldName). Where no hard link
// can be made (a directory, or a file system without them: EPERM) the move
// is a plain rename after a check that `to` is absent; only there can a
// name made between check and rename be replaced. EINVAL also stands for a
// move that cannot be made at all (a directory into itself): the plain
// rename then reports it.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(from.c_str(), to.c_str()) == 0) return DropOldName(from, to);
  if (errno != EPERM) return errno;
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  if (::rename(from.c_str(), to.c_str()) != 0) return errno;
  return 0;
}

// Env::Rename, which InputFile::MoveTo is as well: POSIX moves no file
// through a descriptor.
Error Move(const Path& from, const Path& to) {
  if (const int e = RenameNoReplace(NativePath(from), NativePath(to))) {
    return PosixError("rename", from.Display() + " " + to.Display(), e);
  }
  return Error();
}

// What fstat tells of `fd`, as the run compares it.
Error StatDescriptor(int fd, const std::string& shown, FileFacts* facts) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return PosixError("stat", shown, errno);
  facts->size = static_cast<uint64_t>(st.st_size);
  facts->write_time = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  facts->permissions = st.st_mode & 07777;
  facts->volume = static_cast<uint64_t>(st.st_dev);
  facts->file_id = static_cast<uint64_t>(st.st_ino);
  facts->change_time = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return Error();
}

// Closes `*fd` once; a second call fails as a closed descriptor would.
Error CloseDescriptor(int* fd, const std::string& shown) {
  const int closing = std::exchange(*fd, -1);
  // close is not retried on EINTR: the descriptor is gone either way.
  if (::close(closing) != 0 && errno != EINTR) return PosixError("close", shown, errno);
  return Error();
}

class PosixInputFile final : public InputFile {
 public:
  PosixInputFile(int fd, Path path, bool is_directory)
      : fd_(fd), path_(std::move(path)), shown_(path_.Display()), is_directory_(is_directory) {}
  ~PosixInputFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  Error Read(char* dst, size_t n, size_t* got) override {
    *got = 0;
    if (is_directory_) return Error();  // a directory reads as an empty table
    for (;;) {
      const ssize_t r = ::read(fd_, dst, n);
      if (r >= 0) {
        *got = static_cast<size_t>(r);
        return Error();
      }
      if (errno != EINTR) return PosixError("read", shown_, errno);
    }
  }

  Error Rewind() override {
    if (is_directory_) return Error();
    if (::lseek(fd_, 0, SEEK_SET) < 0) return PosixError("seek", shown_, errno);
    return Error();
  }

  Error Close() override { return CloseDescriptor(&fd_, shown_); }

  Error Stat(FileFacts* facts) override { return StatDescriptor(fd_, shown_, facts); }

  bool IsDirectory() const override { return is_directory_; }

  // A read lease is granted only while no one has the file open for
  // writing; it is given up at once, so a writer that opens the file later
  // is never kept waiting (the SIGIO of a break is ignored: Env::Default).
  bool OpenForWritingElsewhere() override {
    if (is_directory_ || fd_ < 0) return false;
    if (::fcntl(fd_, F_SETLEASE, F_RDLCK) == 0) {
      ::fcntl(fd_, F_SETLEASE, F_UNLCK);
      return false;
    }
    return errno == EAGAIN;
  }

  Error MoveTo(const Path& to) override { return Move(path_, to); }

 private:
  int fd_;
  Path path_;
  std::string shown_;
  bool is_directory_;
};

class PosixOutputFile final : public OutputFile {
 public:
  PosixOutputFile(int fd, std::string shown) : fd_(fd), shown_(std::move(shown)) {}
  ~PosixOutputFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  Error Write(std::string_view data) override {
    if (const int e = WriteAll(fd_, data)) return PosixError("write", shown_, e);
    return Error();
  }

  // The file's size is part of what must survive, so fsync rather than
  // fdatasync.
  Error Sync() override {
    if (::fsync(fd_) != 0) return PosixError("sync", shown_, errno);
    return Error();
  }

  // NFS and full disks may report a lost write only here.
  Error Close() override { return CloseDescriptor(&fd_, shown_); }

 private:
  int fd_;
  std::string shown_;
};

// One of the run's two locks: the descriptor it is held through (-1 when
// not held) and what trying it found.
struct HeldLock {
  int fd = -1;
  WorkingDirectoryLock answer = WorkingDirectoryLock::kUnavailable;
};

// flock on the working directory: had without write access to anything, and
// it holds however this machine reaches the directory (a symlink, a bind
// mount). Some network file systems refuse it (ENOLCK, or EBADF where NFS
// turns it into a record lock that needs a descriptor open for writing).
HeldLock FlockWorkingDirectory() {
  const int fd = OpenRetrying(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return HeldLock{};
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) return HeldLock{fd, WorkingDirectoryLock::kTaken};
  const int e = errno;
  ::close(fd);
  if (e == EWOULDBLOCK) return HeldLock{-1, WorkingDirectoryLock::kHeldByAnotherRun};
  return HeldLock{};
}

// A write lock on the byte kRunLockByte of `path`, owned by its open file
// (an OFD lock, so that it also excludes another open in this process): the
// record lock that network file systems pass on to their server, on the
// byte the Windows side locks. A write lock needs the file open for
// writing; nothing is written.
HeldLock LockRunByte(const std::string& path) {
  const int fd = OpenRetrying(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return HeldLock{};
  struct flock byte {};
  byte.l_type = F_WRLCK;
  byte.l_whence = SEEK_SET;
  byte.l_start = static_cast<off_t>(kRunLockByte);
  byte.l_len = 1;
  int locked;
  do {
    locked = ::fcntl(fd, F_OFD_SETLK, &byte);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) return HeldLock{fd, WorkingDirectoryLock::kTaken};
  const int e = errno;
  ::close(fd);
  if (e == EAGAIN || e == EACCES) return HeldLock{-1, WorkingDirectoryLock::kHeldByAnotherRun};
  return HeldLock{};
}

class PosixEnv final : public Env {
 public:
  PosixEnv() {
    // A console whose reader has gone (a closed pipe) must not kill the run
    // halfway: writes to it fail with EPIPE instead, and are ignored.
    ::signal(SIGPIPE, SIG_IGN);
    // Likewise a file-size limit (ulimit -f): the write fails with EFBIG and
    // the run ends through FatalErr with its log line, not silently.
    ::signal(SIGXFSZ, SIG_IGN);
    // A standard descriptor that was closed at start would be the next file
    // opened, and the console's lines would go into it: hold each on
    // /dev/null instead.
    for (int fd = 0; fd <= 2; ++fd) {
      if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) ::open("/dev/null", O_RDWR);
    }
  }

  Error ListDirectory(const Path& dir, std::vector<std::string>* names) override {
    names->clear();
    DIR* d = ::opendir(NativePath(dir).c_str());
    if (d == nullptr) return PosixError("open", dir.Display(), errno);
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(d);
      if (entry == nullptr) break;
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      names->emplace_back(name);
    }
    const int e = errno;
    ::closedir(d);
    if (e != 0) return PosixError("list", dir.Display(), e);
    return Error();
  }

  Error OpenInput(const Path& path, DirectoryInput directory,
                  std::unique_ptr<InputFile>* file) override {
    // Non-blocking, so that a FIFO among the entries can never stall the
    // run: its open does not wait for a writer, and a read with no data
    // fails instead of waiting. Regular files and directories ignore it.
    const int fd = OpenRetrying(NativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return PosixError("open", path.Display(), errno);
    // A directory not asked to read as empty fails at its first read (EISDIR).
    struct stat st;
    const bool is_directory =
        directory == DirectoryInput::kReadsEmpty && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    *file = std::make_unique<PosixInputFile>(fd, path, is_directory);
    return Error();
  }

  Error CreateOutput(const Path& path, unsigned permissions,
                     std::unique_ptr<OutputFile>* file) override {
    const int fd = OpenRetrying(NativePath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                static_cast<mode_t>(permissions & 0666));
    if (fd < 0) return PosixError("create", path.Display(), errno);
    *file = std::make_unique<PosixOutputFile>(fd, path.Display());
    return Error();
  }

  Error CheckNameFree(const Path& path) override {
    struct stat st;
    if (::lstat(NativePath(path).c_str(), &st) == 0) {
      return PosixError("create", path.Display(), EEXIST);
    }
    if (errno != ENOENT) return PosixError("create", path.Display(), errno);
    // ENOENT also stands for a missing directory, where no create succeeds.
    if (::stat(path.dir.empty() ? "." : path.dir.c_str(), &st) != 0) {
      return PosixError("create", path.Display(), errno);
    }
    return Error();
  }

  Error Rename(const Path& from, const Path& to) override { return Move(from, to); }

  Error RemoveFile(const Path& path) override {
    if (::unlink(NativePath(path).c_str()) != 0) return PosixError("remove", path.Display(), errno);
    return Error();
  }

  Error SyncDirectory(const Path& dir) override {
    if (const int e = SyncEntries(NativePath(dir))) return PosixError("sync", dir.Display(), e);
    return Error();
  }

  bool NameFits(std::string_view name) override { return name.size() <= NAME_MAX; }
  bool NameIsDevice(std::string_view) override { return false; }

  WorkingDirectoryLock LockWorkingDirectory(const Path& file) override {
    if (directory_lock_ >= 0 || byte_lock_ >= 0) return WorkingDirectoryLock::kTaken;
    // Both: each holds where the other may not, and a run reaching the
    // folder through a share may see only one of them.
    const HeldLock directory = FlockWorkingDirectory();
    if (directory.answer == WorkingDirectoryLock::kHeldByAnotherRun) return directory.answer;
    const HeldLock byte = LockRunByte(NativePath(file));
    directory_lock_ = directory.fd;
    byte_lock_ = byte.fd;
    if (byte.answer == WorkingDirectoryLock::kHeldByAnotherRun) {
      UnlockWorkingDirectory();
      return byte.answer;
    }
    return directory_lock_ >= 0 || byte_lock_ >= 0 ? WorkingDirectoryLock::kTaken
                                                   : WorkingDirectoryLock::kUnavailable;
  }

  void UnlockWorkingDirectory() override {
    // Each lock goes with the last descriptor of its open file.
    if (directory_lock_ >= 0) ::close(std::exchange(directory_lock_, -1));
    if (byte_lock_ >= 0) ::close(std::exchange(byte_lock_, -1));
  }

  void WriteStdout(std::string_view text) override { WriteAll(STDOUT_FILENO, text); }

  void WriteStderr(std::string_view text) override {
    // One write call, so the line is never split; its outcome is not looked at.
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
  }

  void ReadStdinLine() override {
    // Byte by byte, so that nothing past the line is taken from a shared input.
    char c;
    for (size_t taken = 0; taken < kMaxStdinLine;) {
      const ssize_t n = ::read(STDIN_FILENO, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || c == '\n') return;
      ++taken;
    }
  }

  void DiscardTypedInput() override {}

  bool ConsoleClosesWithProcess() override { return false; }
  void ShowConsoleTitle(std::string_view) override {}
  void RestoreConsoleTitle() override {}

  int64_t Milliseconds() override {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1000000;
  }

  LocalTime Now() override {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour,        tm.tm_min,     tm.tm_sec};
  }

  [[noreturn]] void Exit(int status) override { std::_Exit(status); }

 private:
  int directory_lock_ = -1;  // the working directory, open and flocked
  int byte_lock_ = -1;       // config.json, open with its run lock byte locked
};

}  // namespace

Env* Env::Default() {
  // A lease broken in the moment it is held signals SIGIO, whose default
  // would end the run.
  static const bool sigio_ignored = ::signal(SIGIO, SIG_IGN) != SIG_ERR;
  (void)sigio_ignored;
  static PosixEnv env;
  return &env;
}

}  // namespace trellisk::platform

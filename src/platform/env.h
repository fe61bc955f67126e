#ifndef TRELLISK_PLATFORM_ENV_H_
#define TRELLISK_PLATFORM_ENV_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace trellisk::platform {

// A path as the program composes it: a directory relative to the working
// directory (empty for the working directory itself) and one entry name.
// The name is never split: on POSIX a name may hold a backslash and still
// stands for one file inside `dir`.
struct Path {
  std::string dir;
  std::string name;

  // The path as messages show it, with one backslash between directory and
  // name: "outgoing_questionnaire\x.csv".
  std::string Display() const;
};

// What reading an input that turns out to be a directory gives.
enum class DirectoryInput {
  kReadsEmpty,   // an empty file: an entry of the input directory converts
  kFailsToRead,  // the platform's own read error, as for any unreadable file
};

// What an open file is, as far as the run compares it over time and passes
// it on to the file made from it.
struct FileFacts {
  uint64_t size = 0;
  // The time of the last write, in the platform's own units: only compared.
  // POSIX keeps it current while another program writes; a Windows file
  // system may set it only when the writer closes its file.
  int64_t write_time = 0;
  // The POSIX permission bits; 0666 where the platform keeps none.
  unsigned permissions = 0666;
  // The time of the last change to the file's data or facts, in the
  // platform's own units: only compared. Unlike the write time, no program
  // can set it back (POSIX st_ctim, Windows ChangeTime); 0 where unknown.
  int64_t change_time = 0;
  // Which file it is, the same through each of its names (hard links) and
  // across renames: the device and inode on POSIX, the volume serial number
  // and the file index on Windows. file_id 0 means none is known (a file in
  // memory; a network file system may give every file 0). On ReFS the
  // 64-bit file index is not sure to be unique.
  uint64_t volume = 0;
  uint64_t file_id = 0;
};

// True when `a` and `b` tell of one file, as two names of it (a rename
// whose two names reached the disk apart leaves both) or one name opened
// twice, unchanged between the two stats. Never for a file without a
// known identity. A changed size or write time counts as another file, so
// that a file index that is not unique (ReFS) needs a second match before
// two names count as one.
inline bool SameFile(const FileFacts& a, const FileFacts& b) {
  return a.file_id != 0 && a.volume == b.volume && a.file_id == b.file_id && a.size == b.size &&
         a.write_time == b.write_time;
}

// A file open for reading. Its failures read as Env's do, the operation
// being read, seek, stat or close. Each file answers every call itself; one
// that wraps another derives from InputFileWrapper
// (platform/input_file_wrapper.h), which passes them all on.
class InputFile {
 public:
  virtual ~InputFile() = default;

  // Reads up to `n` bytes into `dst` and stores the count in `*got`. A count
  // of 0 without an error is the end of input. On failure `*got` is 0.
  virtual Error Read(char* dst, size_t n, size_t* got) = 0;
  // Positions the file at offset 0.
  virtual Error Rewind() = 0;
  // Releases the file; any later call fails.
  virtual Error Close() = 0;
  // Stores what the file is now, asked through the open file, so that a
  // rename or a new file of its name meanwhile does not matter ("stat
  // <path>: ..."). A file that keeps no such facts (one in memory) gives
  // the defaults of FileFacts: it never looks changed.
  virtual Error Stat(FileFacts* facts) = 0;
  // True for a directory opened with DirectoryInput::kReadsEmpty, which
  // reads as an empty file.
  virtual bool IsDirectory() const = 0;
  // True when another program has the file open for writing now, found
  // without waiting and without holding anything: on Linux a read lease
  // taken and given up at once, refused with EAGAIN; on Windows a second
  // handle that denies write sharing, refused with a sharing violation
  // (also when that program keeps others from reading). False for a
  // directory, and where the platform cannot tell (no lease is granted to
  // another owner's file or on a network file system).
  virtual bool OpenForWritingElsewhere() = 0;
  // Moves the file open here to `to`, on its volume and never replacing
  // anything, as Env::Rename does (and fails as it does: "rename <the path
  // it was opened by> <to>: ..."); the caller makes the move durable the
  // same way. On Windows the move goes through the open file itself (a
  // handle with delete access opened from it, FileRenameInfo), so the file
  // moved is this one even where its name has since gone to another file.
  // POSIX has no such call: the path it was opened by moves, so a caller
  // that must move this very file checks that the path still names it just
  // before. The file stays open, to be closed as ever.
  virtual Error MoveTo(const Path& to) = 0;
};

// A file open for writing, created empty. Its failures read as Env's do,
// the operation being write, sync or close.
class OutputFile {
 public:
  virtual ~OutputFile() = default;

  // Hands all of `data` to the operating system, or fails. Nothing is kept
  // back: there is nothing to flush.
  virtual Error Write(std::string_view data) = 0;
  // Returns once every byte written so far is on the disk itself, so that
  // a crash or power cut after it loses none (fsync, FlushFileBuffers). A
  // file with nothing to make durable (one in memory) succeeds at once.
  virtual Error Sync() = 0;
  virtual Error Close() = 0;
};

// What taking the working directory's run lock found.
enum class WorkingDirectoryLock {
  kTaken,             // this process holds the lock now
  kHeldByAnotherRun,  // another process holds it
  kUnavailable,       // it cannot be had here: the run goes on without it
};

// Local wall-clock time, as the clock read it.
struct LocalTime {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  int hour = 0;   // 0 to 23
  int minute = 0;
  int second = 0;
};

// The program's one seam to the operating system: file system, run lock,
// console, clocks and process exit. Nothing else in the program calls the
// platform. Every error text reads "<operation> <path as Display() shows
// it>: <the system's description>", each call naming its operation below;
// Rename's names both of its paths (the text Error::OfOperation makes).
// A failure that the length of a name or of the whole path caused comes
// from Error::OfNameTooLong, its text unchanged, so that name_too_long()
// tells it (see CreateOutput).
// Besides the POSIX and Win32 sides, the tests have FakeEnv
// (tests/support/fake_env.h), all in memory, and FaultInjectingEnv
// (tests/reliability), an EnvWrapper (platform/env_wrapper.h) that fails
// chosen file-system calls, files' own included, and passes everything else
// on.
class Env {
 public:
  virtual ~Env() = default;

  // Lists the entries of `dir` in the file system's order, without "." and
  // "..". Fails with "open <dir>: ..." when the directory cannot be opened
  // and "list <dir>: ..." when reading its entries fails.
  virtual Error ListDirectory(const Path& dir, std::vector<std::string>* names) = 0;
  // Opens an existing entry for reading ("open <path>: ..."). `directory`
  // says what reading it gives when it is a directory.
  virtual Error OpenInput(const Path& path, DirectoryInput directory,
                          std::unique_ptr<InputFile>* file) = 0;
  // Creates `path` for writing, only when nothing of that name exists: an
  // existing file, even an empty one, fails the creation with the system's
  // own text ("create <path>: file exists" on Linux) and is left as it was.
  // POSIX gives the new file the read and write bits of `permissions`,
  // narrowed by the umask; Windows ignores them, and the file takes the
  // access its directory passes on. A name or path longer than the file
  // system holds fails it with name_too_long(): where the system says so
  // (ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE), and on Windows also where
  // it answers a missing file or path or an invalid name for a name that
  // NameFits refuses or that is over 255 bytes of UTF-8, the limit of a
  // POSIX file system under Wine, which answers "File not found." there.
  virtual Error CreateOutput(const Path& path, unsigned permissions,
                             std::unique_ptr<OutputFile>* file) = 0;
  // Fails as CreateOutput would on a taken name ("create <path>: file
  // exists" on Linux) when an entry named `path` exists, a dangling link
  // included, and succeeds when none does in a directory that exists. A
  // missing directory, or a failure to look, fails with "create <path>:
  // ...". It only looks: a name taken after it is not seen. A name too
  // long fails it with name_too_long() where the system tells, as for
  // CreateOutput; Wine finds such a name free.
  virtual Error CheckNameFree(const Path& path) = 0;
  // Moves the file or directory `from` to `to` on the same volume, never
  // replacing anything: an existing `to` fails the move with the system's
  // own text ("rename <from> <to>: file exists" on Linux) and both stay as
  // they were. Where the move is one step of the file system, the caller
  // makes it durable with SyncDirectory of both directories.
  // On a POSIX file system that cannot refuse to replace in one step
  // (renameat2 without RENAME_NOREPLACE), a file moves by a hard link, then
  // a sync of `to`'s directory, then the removal of `from` and a sync of
  // `from`'s directory, so that a crash leaves it under both names or one,
  // never under none; a failed sync before the removal fails the move
  // ("rename <from> <to>: ..."), the new name taken away again, and a
  // failure of the last sync is left to the caller's own sync of that
  // directory. A directory (or any entry where no hard link can be made)
  // moves there only when a check just before finds `to` absent; a name
  // made between that check and the move would be replaced.
  // On Windows the move is write-through (MOVEFILE_WRITE_THROUGH): it is on
  // the disk when the call returns, and there is no directory to sync.
  // FAT and exFAT keep no journal: a crash during the move itself may still
  // leave their directory damaged.
  virtual Error Rename(const Path& from, const Path& to) = 0;
  // Removes the file `path` ("remove <path>: ...").
  virtual Error RemoveFile(const Path& path) = 0;
  // Returns once the entries of directory `dir` (a file renamed into it) are
  // on the disk itself ("sync <dir>: ..."). A POSIX file system that cannot
  // sync a directory at all counts it as done. Windows has no such call for
  // a directory: there it does nothing, a rename being write-through.
  virtual Error SyncDirectory(const Path& dir) = 0;

  // True when a directory entry named `name` (UTF-8, as the program
  // carries names) can exist on this platform: at most 255 bytes on POSIX
  // (NAME_MAX), at most 255 UTF-16 units on Windows (FitsWindowsNameLimit,
  // platform/name_limit.h). It decides from the name alone: a file system
  // that holds less (a network share, an encrypting one) fails the create
  // with name_too_long() instead.
  virtual bool NameFits(std::string_view name) = 0;
  // True when other programs opening the entry `name` by that name reach a
  // device rather than the file: on Windows, a name IsWindowsDeviceName
  // (platform/device_name.h) finds ("con.csv", "NUL"); never on POSIX,
  // where such a name is a file like any other. The program itself reaches
  // the file. It decides from the name alone.
  virtual bool NameIsDevice(std::string_view name) = 0;

  // Takes the run lock of the working directory, without waiting: at most
  // one process holds it at a time, so that a run started while another
  // converts in the same directory can stand back. kTaken also when this
  // process holds it already. The lock lies on `file` (config.json), a
  // byte-range lock on the byte kRunLockByte far beyond its end, taken
  // through a handle that shares everything: the file system arbitrates, so
  // it holds however the directory is reached (a link, another drive letter,
  // a share) and across sessions and machines where the file system honours
  // such locks, and no one is kept from reading or editing the file. POSIX
  // also takes flock on the directory, which needs no write access to
  // `file`; either lock held by another run refuses this one. Nothing
  // outlives the holder: the process's end releases the lock however it
  // ends. The lock is a courtesy against double starts, not a guard: where
  // it cannot be had for another reason than a holder (a file system without
  // such locks, a file that cannot be opened) the answer is kUnavailable,
  // and the run goes on without it rather than refusing to convert.
  virtual WorkingDirectoryLock LockWorkingDirectory(const Path& file) = 0;
  // Releases the run lock when this process holds it; otherwise does
  // nothing.
  virtual void UnlockWorkingDirectory() = 0;

  // Console output. Text is UTF-8 and is written as given: no CR is added.
  virtual void WriteStdout(std::string_view text) = 0;
  // Writes `text` to standard error in one write; failures are ignored.
  virtual void WriteStderr(std::string_view text) = 0;
  // Reads and discards one line of standard input: up to and including a
  // line feed, up to the end of input, or 65,536 bytes without a line feed.
  virtual void ReadStdinLine() = 0;
  // Throws away what was typed into the console and not yet read, so that
  // the next ReadStdinLine waits for a key pressed from now on. Meant only
  // for a console that closes with the process: piped input is data, and
  // keys typed into a shared console belong to whatever runs there next.
  // Does nothing on POSIX, where that console never occurs.
  virtual void DiscardTypedInput() = 0;
  // True when the process runs in a console window that closes as soon as
  // the process ends, with the user reading standard error and answering on
  // standard input in it (the Windows side decides with
  // WindowClosesWithProcess, platform/console_window.h). Always false on
  // POSIX, where a terminal outlives the programs it runs.
  virtual bool ConsoleClosesWithProcess() = 0;
  // The title of the console window the process runs in, a sign of life
  // that no output depends on. The first ShowConsoleTitle keeps the title
  // the window had, which RestoreConsoleTitle puts back (after no
  // ShowConsoleTitle it does nothing). Both do nothing where there is no
  // such title: on POSIX, where a terminal's title belongs to the shell, and
  // without a console.
  virtual void ShowConsoleTitle(std::string_view title) = 0;
  virtual void RestoreConsoleTitle() = 0;

  // Milliseconds on a clock that never goes back, for pacing the title.
  virtual int64_t Milliseconds() = 0;
  virtual LocalTime Now() = 0;

  // Ends the process with `status` at once, running none of the program's
  // own clean-up.
  [[noreturn]] virtual void Exit(int status) = 0;

  // The native environment of the platform the program was built for.
  static Env* Default();
};

// The byte of config.json that the run lock covers, on every platform alike,
// so that runs on Windows and on Linux reaching one folder through a share
// see each other where the server maps the locks. Far beyond the end of any
// such file: Windows refuses reads and writes of a locked byte to others.
inline constexpr unsigned long long kRunLockByte = 1ULL << 62;

// The most input ReadStdinLine consumes when no line feed comes. A console
// is read in pieces of up to 256 characters, so there the last piece may
// pass it.
inline constexpr size_t kMaxStdinLine = 65536;

}  // namespace trellisk::platform

#endif  // TRELLISK_PLATFORM_ENV_H_

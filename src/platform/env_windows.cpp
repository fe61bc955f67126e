// The Win32 side of the platform seam. Only the wide-character (...W) calls
// are used; names cross into UTF-16 through platform/utf16.h alone.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console_window.h"
#include "platform/device_name.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/name_limit.h"
#include "platform/path_form.h"
#include "platform/utf16.h"
#include "text/utf8.h"

namespace trellisk::platform {
namespace {

using text::IsHighSurrogate;

// The most one ReadFile or WriteFile call is asked to move. Far below the
// DWORD limit: very large requests fail on some network file systems.
constexpr DWORD kMaxIoChunk = DWORD{1} << 24;

// The most UTF-16 units one WriteConsoleW call is given on standard output;
// older consoles reject very large writes.
constexpr size_t kMaxConsoleChunk = 8192;

std::wstring ToWide(std::string_view utf8) {
  const std::u16string units = Utf8ToUtf16(utf8);
  return std::wstring(units.begin(), units.end());
}

std::string FromWide(std::wstring_view wide) {
  return Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

// The system's text for `code`: English where the system has it, else in the
// default language; without the CR LF and blanks it ends with.
std::string DescribeSystemError(DWORD code) {
  constexpr DWORD kFlags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  wchar_t* buffer = nullptr;
  DWORD n = ::FormatMessageW(kFlags, nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                             reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (n == 0) {
    n = ::FormatMessageW(kFlags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  }
  std::string text;
  if (n != 0) text = FromWide(std::wstring_view(buffer, n));
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' ||
                           text.back() == '\t')) {
    text.pop_back();
  }
  if (text.empty()) text = "system error " + std::to_string(code);
  return text;
}

// "<operation> <shown>: <the system's description of code>".
Error SystemError(std::string_view operation, std::string_view shown, DWORD code) {
  if (code == ERROR_FILENAME_EXCED_RANGE) {
    return Error::OfNameTooLong(operation, shown, DescribeSystemError(code));
  }
  return Error::OfOperation(operation, shown, DescribeSystemError(code));
}

// "create <path>: ..." for a create of `path` that failed with `code`. A
// name too long is answered as an invalid name through "\\?\", and under
// Wine as a missing file (or path).
Error CreateError(const Path& path, DWORD code) {
  const bool unnamed_cause =
      code == ERROR_INVALID_NAME || code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
  if (unnamed_cause && ExceedsAnyNameLimit(path.name)) {
    return Error::OfNameTooLong("create", path.Display(), DescribeSystemError(code));
  }
  return SystemError("create", path.Display(), code);
}

// The absolute form of `relative`, as the system makes it; false when it
// cannot.
bool FullPath(const std::wstring& relative, std::wstring* full) {
  const DWORD need = ::GetFullPathNameW(relative.c_str(), 0, nullptr, nullptr);
  if (need == 0) return false;
  full->assign(need, L'\0');
  const DWORD n = ::GetFullPathNameW(relative.c_str(), need, full->data(), nullptr);
  if (n == 0 || n >= need) return false;
  full->resize(n);
  return true;
}

// The path the system gets for `path`: see SystemPath. Every path goes in
// the "\\?\" form, so that no name is taken for a device.
std::wstring NativePath(const Path& path) {
  const std::u16string dir = path.dir.empty() ? u"." : Utf8ToUtf16(path.dir);
  const std::u16string name = Utf8ToUtf16(path.name);
  std::u16string composed = dir;
  if (!name.empty()) composed.append(u"\\").append(name);
  std::wstring full;
  if (!FullPath(std::wstring(dir.begin(), dir.end()), &full)) full.clear();
  const std::u16string native =
      SystemPath(std::u16string(full.begin(), full.end()), name, composed);
  return std::wstring(native.begin(), native.end());
}

bool IsDirectory(const std::wstring& native) {
  const DWORD attributes = ::GetFileAttributesW(native.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Owns a handle and releases it with `CloseFn` unless closed before.
template <BOOL(WINAPI* CloseFn)(HANDLE)>
class UniqueHandle {
 public:
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  ~UniqueHandle() {
    if (valid()) CloseFn(handle_);
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  // Takes over the handle of `other`, releasing the one held before.
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      if (valid()) CloseFn(handle_);
      handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
    }
    return *this;
  }

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }

  // Releases the handle now. False, with the cause in GetLastError(), when
  // the release failed or the handle was released before; the handle is
  // gone either way.
  bool Close() {
    if (!valid()) {
      ::SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    return CloseFn(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0;
  }

 private:
  HANDLE handle_;
};

using FileHandle = UniqueHandle<::CloseHandle>;
using FindHandle = UniqueHandle<::FindClose>;

// Renames the file open as `mover` (a handle with delete access) to the
// native path `to`, never replacing; ERROR_SUCCESS or the cause. The rename
// takes the NT form of the path: \??\ where the native one has \\?\.
DWORD RenameThrough(HANDLE mover, std::wstring to) {
  if (to.starts_with(L"\\\\?\\")) to[1] = L'?';
  const DWORD name_bytes = static_cast<DWORD>(to.size() * sizeof(wchar_t));
  std::vector<char> buffer(offsetof(FILE_RENAME_INFO, FileName) + name_bytes + sizeof(wchar_t));
  FILE_RENAME_INFO info{};
  info.ReplaceIfExists = FALSE;
  info.RootDirectory = nullptr;
  info.FileNameLength = name_bytes;
  std::memcpy(buffer.data(), &info, offsetof(FILE_RENAME_INFO, FileName));
  std::memcpy(buffer.data() + offsetof(FILE_RENAME_INFO, FileName), to.data(), name_bytes);
  if (::SetFileInformationByHandle(mover, FileRenameInfo, buffer.data(),
                                   static_cast<DWORD>(buffer.size()))) {
    return ERROR_SUCCESS;
  }
  return ::GetLastError();
}

class WindowsInputFile final : public InputFile {
 public:
  WindowsInputFile(HANDLE handle, std::wstring native, std::string shown, bool is_directory)
      : handle_(handle),
        native_(std::move(native)),
        shown_(std::move(shown)),
        is_directory_(is_directory) {}

  Error Read(char* dst, size_t n, size_t* got) override {
    *got = 0;
    if (!handle_.valid()) return SystemError("read", shown_, ERROR_INVALID_HANDLE);
    if (is_directory_) return Error();  // a directory reads as an empty file
    DWORD read = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(n, kMaxIoChunk));
    if (!::ReadFile(handle_.get(), dst, want, &read, nullptr)) {
      const DWORD code = ::GetLastError();
      if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return Error();
      return SystemError("read", shown_, code);
    }
    *got = read;
    return Error();
  }

  Error Rewind() override {
    if (!handle_.valid()) return SystemError("seek", shown_, ERROR_INVALID_HANDLE);
    if (is_directory_) return Error();
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(handle_.get(), start, nullptr, FILE_BEGIN)) {
      return SystemError("seek", shown_, ::GetLastError());
    }
    return Error();
  }

  Error Close() override {
    if (!handle_.Close()) return SystemError("close", shown_, ::GetLastError());
    return Error();
  }

  // Permissions stay at their default: Windows keeps none of that kind. A
  // file system without file indexes may give 0, which SameFile never
  // matches.
  Error Stat(FileFacts* facts) override {
    *facts = FileFacts();
    BY_HANDLE_FILE_INFORMATION info;
    if (!handle_.valid() || !::GetFileInformationByHandle(handle_.get(), &info)) {
      return SystemError("stat", shown_, handle_.valid() ? ::GetLastError() : ERROR_INVALID_HANDLE);
    }
    facts->size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    facts->write_time = static_cast<int64_t>((uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                             info.ftLastWriteTime.dwLowDateTime);
    facts->volume = info.dwVolumeSerialNumber;
    facts->file_id = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    FILE_BASIC_INFO basic;
    if (::GetFileInformationByHandleEx(handle_.get(), FileBasicInfo, &basic, sizeof basic)) {
      facts->change_time = basic.ChangeTime.QuadPart;
    }
    return Error();
  }

  bool IsDirectory() const override { return is_directory_; }

  // A second handle that denies write sharing is refused while another
  // program has the file open for writing (or keeps others from reading
  // it); it is closed at once, so that program is never kept waiting.
  bool OpenForWritingElsewhere() override {
    if (is_directory_) return false;
    const HANDLE probe =
        ::CreateFileW(native_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_SHARING_VIOLATION;
    ::CloseHandle(probe);
    return false;
  }

  // Through a handle with delete access opened from this one, so that the
  // file moved is the file read whatever its name names now. Write-through,
  // as Env::Rename's move is.
  Error MoveTo(const Path& to) override {
    const std::string shown = shown_ + " " + to.Display();
    if (!handle_.valid()) return SystemError("rename", shown, ERROR_INVALID_HANDLE);
    const FileHandle mover(::ReOpenFile(handle_.get(), DELETE | SYNCHRONIZE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        FILE_FLAG_WRITE_THROUGH));
    if (!mover.valid()) return SystemError("rename", shown, ::GetLastError());
    const DWORD code = RenameThrough(mover.get(), NativePath(to));
    if (code != ERROR_SUCCESS) return SystemError("rename", shown, code);
    return Error();
  }

 private:
  FileHandle handle_;
  std::wstring native_;
  std::string shown_;
  bool is_directory_;
};

class WindowsOutputFile final : public OutputFile {
 public:
  WindowsOutputFile(HANDLE handle, std::string shown) : handle_(handle), shown_(std::move(shown)) {}

  Error Write(std::string_view data) override {
    if (!handle_.valid()) return SystemError("write", shown_, ERROR_INVALID_HANDLE);
    while (!data.empty()) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size(), kMaxIoChunk));
      if (!::WriteFile(handle_.get(), data.data(), chunk, &written, nullptr)) {
        return SystemError("write", shown_, ::GetLastError());
      }
      // A file takes every byte or fails; a write that takes none would loop.
      if (written == 0) return SystemError("write", shown_, ERROR_WRITE_FAULT);
      data.remove_prefix(written);
    }
    return Error();
  }

  Error Sync() override {
    if (!handle_.valid()) return SystemError("sync", shown_, ERROR_INVALID_HANDLE);
    if (!::FlushFileBuffers(handle_.get())) return SystemError("sync", shown_, ::GetLastError());
    return Error();
  }

  Error Close() override {
    if (!handle_.Close()) return SystemError("close", shown_, ::GetLastError());
    return Error();
  }

 private:
  FileHandle handle_;
  std::string shown_;
};

// Where the run lock lies, as LockFileEx and UnlockFileEx take it.
OVERLAPPED RunLockByte() {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(kRunLockByte);
  at.OffsetHigh = static_cast<DWORD>(kRunLockByte >> 32);
  return at;
}

// True when `handle` is a console rather than a file, pipe or device (NUL
// is a character device too, but no console).
bool IsConsole(HANDLE handle, DWORD* mode) { return ::GetConsoleMode(handle, mode) != 0; }

bool IsUsable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// Writes `text` to a console as UTF-16, so that every character shows
// whatever the console's code page. With `one_call` the text goes in a
// single call; otherwise in pieces that never split a surrogate pair.
void WriteConsoleText(HANDLE console, std::string_view text, bool one_call) {
  const std::wstring wide = ToWide(text);
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    size_t chunk = one_call ? rest.size() : std::min(rest.size(), kMaxConsoleChunk);
    if (chunk < rest.size() && IsHighSurrogate(rest[chunk - 1])) --chunk;
    DWORD written = 0;
    if (!::WriteConsoleW(console, rest.data(), static_cast<DWORD>(chunk), &written, nullptr) ||
        written == 0 || one_call) {
      return;
    }
    rest.remove_prefix(std::min<size_t>(written, rest.size()));
  }
}

// Writes the bytes of `text` unchanged: a redirected stream gets UTF-8.
void WriteBytes(HANDLE handle, std::string_view text, bool one_call) {
  while (!text.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size(), kMaxIoChunk));
    if (!::WriteFile(handle, text.data(), chunk, &written, nullptr) || written == 0 || one_call) {
      return;
    }
    text.remove_prefix(written);
  }
}

void WriteText(DWORD which, std::string_view text, bool one_call) {
  const HANDLE handle = ::GetStdHandle(which);
  if (!IsUsable(handle) || text.empty()) return;
  DWORD mode = 0;
  if (IsConsole(handle, &mode)) {
    WriteConsoleText(handle, text, one_call);
  } else {
    WriteBytes(handle, text, one_call);
  }
}

// Reads typed input up to the end of the line. A console in line mode hands
// over CR LF when Enter is pressed; one switched out of line mode hands over
// a CR alone, which then ends the line too.
void ReadConsoleLine(HANDLE console, DWORD mode) {
  const bool cr_ends_line = (mode & ENABLE_LINE_INPUT) == 0;
  wchar_t buffer[256];
  for (size_t taken = 0; taken < kMaxStdinLine;) {
    DWORD got = 0;
    if (!::ReadConsoleW(console, buffer, static_cast<DWORD>(std::size(buffer)), &got, nullptr) ||
        got == 0) {
      return;
    }
    const std::wstring_view chunk(buffer, got);
    if (chunk.find(L'\n') != chunk.npos) return;
    if (cr_ends_line && chunk.find(L'\r') != chunk.npos) return;
    taken += FromWide(chunk).size();
  }
}

// Reads a file, pipe or device byte by byte, so that nothing past the line
// is taken from an input that is shared with a later program. NUL and a
// closed pipe read as the end of input at once.
void ReadByteLine(HANDLE input) {
  for (size_t taken = 0; taken < kMaxStdinLine; ++taken) {
    char c = 0;
    DWORD got = 0;
    if (!::ReadFile(input, &c, 1, &got, nullptr) || got == 0 || c == '\n') return;
  }
}

class WindowsEnv final : public Env {
 public:
  Error ListDirectory(const Path& dir, std::vector<std::string>* names) override {
    names->clear();
    const std::wstring native = NativePath(dir);
    const std::wstring pattern = native + L"\\*";
    WIN32_FIND_DATAW data;
    FindHandle find(::FindFirstFileW(pattern.c_str(), &data));
    if (!find.valid()) {
      const DWORD code = ::GetLastError();
      // Only a directory without even "." and ".." (a drive's root) finds
      // nothing at all; anything else that finds nothing is no directory.
      if (code == ERROR_FILE_NOT_FOUND && IsDirectory(native)) return Error();
      return SystemError("open", dir.Display(), code);
    }
    std::vector<std::string> found;
    do {
      const std::wstring_view name = data.cFileName;
      if (name != L"." && name != L"..") found.push_back(FromWide(name));
    } while (::FindNextFileW(find.get(), &data));
    const DWORD code = ::GetLastError();
    if (code != ERROR_NO_MORE_FILES) return SystemError("list", dir.Display(), code);
    *names = std::move(found);
    return Error();
  }

  Error OpenInput(const Path& path, DirectoryInput directory,
                  std::unique_ptr<InputFile>* file) override {
    // Others may keep the file open for writing or renaming (a spreadsheet
    // showing it, a sync tool): it is still read, and only its move to the
    // archive fails. The backup flag lets an entry that is a directory open
    // as well.
    const std::wstring native = NativePath(path);
    const HANDLE handle = ::CreateFileW(
        native.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      // Taken before anything else runs that might set it anew.
      const DWORD code = ::GetLastError();
      // Another program's hold on the file: it is in use, and waits.
      if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) {
        return Error::OfInUse("open", path.Display(), DescribeSystemError(code));
      }
      return SystemError("open", path.Display(), code);
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool is_directory = directory == DirectoryInput::kReadsEmpty &&
                              ::GetFileInformationByHandle(handle, &info) &&
                              (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    *file = std::make_unique<WindowsInputFile>(handle, native, path.Display(), is_directory);
    return Error();
  }

  Error CreateOutput(const Path& path, unsigned /*permissions*/,
                     std::unique_ptr<OutputFile>* file) override {
    const std::wstring native = NativePath(path);
    const HANDLE handle = ::CreateFileW(native.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD code = ::GetLastError();
      return CreateError(path, code);
    }
    *file = std::make_unique<WindowsOutputFile>(handle, path.Display());
    return Error();
  }

  Error CheckNameFree(const Path& path) override {
    const std::wstring native = NativePath(path);
    if (::GetFileAttributesW(native.c_str()) != INVALID_FILE_ATTRIBUTES) {
      return SystemError("create", path.Display(), ERROR_FILE_EXISTS);
    }
    // ERROR_PATH_NOT_FOUND, a missing directory, fails as a create there would.
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) return Error();
    return CreateError(path, code);
  }

  Error Rename(const Path& from, const Path& to) override {
    // No MOVEFILE_COPY_ALLOWED: a move stays on its volume. No
    // MOVEFILE_REPLACE_EXISTING: an existing target fails the move.
    // Write-through, since no directory can be synced after it.
    const std::wstring native_from = NativePath(from);
    const std::wstring native_to = NativePath(to);
    if (!::MoveFileExW(native_from.c_str(), native_to.c_str(), MOVEFILE_WRITE_THROUGH)) {
      const DWORD code = ::GetLastError();
      return SystemError("rename", from.Display() + " " + to.Display(), code);
    }
    return Error();
  }

  Error RemoveFile(const Path& path) override {
    const std::wstring native = NativePath(path);
    if (!::DeleteFileW(native.c_str())) {
      const DWORD code = ::GetLastError();
      return SystemError("remove", path.Display(), code);
    }
    return Error();
  }

  Error SyncDirectory(const Path&) override { return Error(); }

  bool NameFits(std::string_view name) override { return FitsWindowsNameLimit(name); }
  bool NameIsDevice(std::string_view name) override { return IsWindowsDeviceName(name); }

  WorkingDirectoryLock LockWorkingDirectory(const Path& file) override {
    if (run_lock_.valid()) return WorkingDirectoryLock::kTaken;
    // Shared for everything, so that no one is kept from editing, renaming
    // or deleting the file meanwhile.
    FileHandle handle(::CreateFileW(NativePath(file).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) return WorkingDirectoryLock::kUnavailable;
    OVERLAPPED at = RunLockByte();
    if (::LockFileEx(handle.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                     &at)) {
      run_lock_ = std::move(handle);
      return WorkingDirectoryLock::kTaken;
    }
    // Taken before the handle's release might set it anew.
    const DWORD code = ::GetLastError();
    return code == ERROR_LOCK_VIOLATION ? WorkingDirectoryLock::kHeldByAnotherRun
                                        : WorkingDirectoryLock::kUnavailable;
  }

  void UnlockWorkingDirectory() override {
    if (!run_lock_.valid()) return;
    // Unlocked before the close: the system releases the locks of a closed
    // handle only when it gets round to it.
    OVERLAPPED at = RunLockByte();
    ::UnlockFileEx(run_lock_.get(), 0, 1, 0, &at);
    run_lock_.Close();
  }

  void WriteStdout(std::string_view text) override {
    WriteText(STD_OUTPUT_HANDLE, text, /*one_call=*/false);
  }

  void WriteStderr(std::string_view text) override {
    // One call, so the line is never split; its outcome is not looked at.
    WriteText(STD_ERROR_HANDLE, text, /*one_call=*/true);
  }

  void ReadStdinLine() override {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    if (!IsUsable(input)) return;
    DWORD mode = 0;
    if (IsConsole(input, &mode)) {
      ReadConsoleLine(input, mode);
    } else {
      ReadByteLine(input);
    }
  }

  void DiscardTypedInput() override {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (IsUsable(input) && IsConsole(input, &mode)) ::FlushConsoleInputBuffer(input);
  }

  bool ConsoleClosesWithProcess() override {
    ConsoleFacts facts;
    DWORD ids[2];
    facts.attached_processes = ::GetConsoleProcessList(ids, 2);
    DWORD mode = 0;
    facts.stdin_is_console = IsConsole(::GetStdHandle(STD_INPUT_HANDLE), &mode);
    facts.stderr_is_console = IsConsole(::GetStdHandle(STD_ERROR_HANDLE), &mode);
    return WindowClosesWithProcess(facts);
  }

  void ShowConsoleTitle(std::string_view title) override {
    const std::lock_guard<std::mutex> lock(title_mutex_);
    if (title_restored_for_good_) return;
    if (!title_saved_) {
      // A longer title comes back cut short: a window title that long is
      // not seen whole anyway.
      wchar_t before[1024];
      ::SetLastError(ERROR_SUCCESS);
      const DWORD n = ::GetConsoleTitleW(before, static_cast<DWORD>(std::size(before)));
      if (n == 0 && ::GetLastError() != ERROR_SUCCESS) return;  // no console to title
      title_before_.assign(before, std::min<size_t>(n, std::size(before) - 1));
      title_saved_ = true;
      // Ctrl+C, Ctrl+Break or closing the window ends the run without its
      // own clean-up: the title goes back all the same.
      ::SetConsoleCtrlHandler(RestoreTitleAtTheEnd, TRUE);
    }
    ::SetConsoleTitleW(ToWide(title).c_str());
  }

  void RestoreConsoleTitle() override {
    const std::lock_guard<std::mutex> lock(title_mutex_);
    if (title_saved_) ::SetConsoleTitleW(title_before_.c_str());
  }

  int64_t Milliseconds() override { return static_cast<int64_t>(::GetTickCount64()); }

  LocalTime Now() override {
    SYSTEMTIME t;
    ::GetLocalTime(&t);
    return LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
  }

  [[noreturn]] void Exit(int status) override { ::ExitProcess(static_cast<UINT>(status)); }

 private:
  FileHandle run_lock_{INVALID_HANDLE_VALUE};  // config.json, its run lock byte locked
  // The control handler runs on a thread of its own: the title is shown
  // and restored under this mutex, and once the handler has restored it,
  // nothing shows another.
  std::mutex title_mutex_;
  bool title_saved_ = false;  // title_before_ holds the console's title
  bool title_restored_for_good_ = false;
  std::wstring title_before_;

  // For Ctrl+C, Ctrl+Break and the window's closing: restores the title and
  // does nothing else, so that the next handler (the system's) ends the
  // process as before.
  static BOOL WINAPI RestoreTitleAtTheEnd(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
      auto* const env = static_cast<WindowsEnv*>(Env::Default());
      const std::lock_guard<std::mutex> lock(env->title_mutex_);
      if (env->title_saved_) ::SetConsoleTitleW(env->title_before_.c_str());
      env->title_restored_for_good_ = true;
    }
    return FALSE;
  }
};

}  // namespace

Env* Env::Default() {
  static WindowsEnv* const env = new WindowsEnv;
  return env;
}

}  // namespace trellisk::platform

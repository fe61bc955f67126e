// Holds a file open as another Windows program does, for the end-to-end
// tests under Wine (the same wineserver sees it and Trellisk.exe, so each
// sees the other's sharing modes):
//
//   e2e_windows_helper hold FILE READY STOP
//       FILE open for reading and writing, others may only read it (as a
//       spreadsheet holds a workbook it shows);
//   e2e_windows_helper lock FILE READY STOP
//       FILE open for reading and writing, shared with no one;
//   e2e_windows_helper copy SRC DST READY STOP
//       DST made new and written with the first half of SRC's bytes, others
//       may only read it; the rest is written after STOP (a copy paused
//       halfway).
//
// READY is made once the file is held; the hold ends when STOP exists, or
// after 60 seconds. Exit status: 0 when all went so, 1 when a step failed or
// STOP never came, 2 for arguments it does not know.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Closes the handle it owns.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (ok()) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

bool Fail(const char* step) {
  std::fprintf(stderr, "e2e_windows_helper: %s failed (error %lu)\n", step, ::GetLastError());
  return false;
}

bool Touch(const wchar_t* path) {
  const Handle file(::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.ok() || Fail("making READY");
}

bool AwaitStop(const wchar_t* path) {
  for (int waited_ms = 0; waited_ms < 60000; waited_ms += 20) {
    if (::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) return true;
    ::Sleep(20);
  }
  std::fprintf(stderr, "e2e_windows_helper: no STOP within 60 seconds\n");
  return false;
}

bool WriteAll(HANDLE file, const char* data, size_t size) {
  while (size > 0) {
    DWORD written = 0;
    if (!::WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr)) {
      return Fail("writing");
    }
    data += written;
    size -= written;
  }
  return true;
}

bool Hold(const wchar_t* path, DWORD share, const wchar_t* ready, const wchar_t* stop) {
  const Handle file(::CreateFileW(path, GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) return Fail("opening FILE");
  return Touch(ready) && AwaitStop(stop);
}

bool ReadAll(const wchar_t* path, std::vector<char>* bytes) {
  const Handle file(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size;
  if (!file.ok() || !::GetFileSizeEx(file.get(), &size)) return Fail("opening SRC");
  bytes->resize(static_cast<size_t>(size.QuadPart));
  DWORD got = 0;
  if (!bytes->empty() &&
      (!::ReadFile(file.get(), bytes->data(), static_cast<DWORD>(bytes->size()), &got, nullptr) ||
       got != bytes->size())) {
    return Fail("reading SRC");
  }
  return true;
}

bool PausedCopy(const wchar_t* source, const wchar_t* target, const wchar_t* ready,
                const wchar_t* stop) {
  std::vector<char> bytes;
  if (!ReadAll(source, &bytes)) return false;
  const Handle file(::CreateFileW(target, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) return Fail("making DST");
  const size_t half = bytes.size() / 2;
  return WriteAll(file.get(), bytes.data(), half) && Touch(ready) && AwaitStop(stop) &&
         WriteAll(file.get(), bytes.data() + half, bytes.size() - half);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  bool done = false;
  if (mode == L"hold" && argc == 5) {
    done = Hold(argv[2], FILE_SHARE_READ, argv[3], argv[4]);
  } else if (mode == L"lock" && argc == 5) {
    done = Hold(argv[2], 0, argv[3], argv[4]);
  } else if (mode == L"copy" && argc == 6) {
    done = PausedCopy(argv[2], argv[3], argv[4], argv[5]);
  } else {
    std::fprintf(stderr,
                 "usage: e2e_windows_helper hold|lock FILE READY STOP\n"
                 "       e2e_windows_helper copy SRC DST READY STOP\n");
    return 2;
  }
  return done ? 0 : 1;
}

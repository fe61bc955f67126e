// The POSIX environment against real files in a scratch directory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/env.h"

namespace trellisk::platform {
namespace {

namespace fs = std::filesystem;

class PosixEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = "/tmp/trellisk-env-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    ASSERT_EQ(::chdir(root_.c_str()), 0);
    fs::create_directory("dir");
  }
  void TearDown() override {
    env_.UnlockWorkingDirectory();
    ASSERT_EQ(::chdir("/"), 0);
    fs::remove_all(root_);
  }

  static void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string ReadAll(InputFile& file) {
    std::string all;
    char buf[3];
    size_t got;
    do {
      EXPECT_FALSE(file.Read(buf, sizeof buf, &got).present());
      all.append(buf, got);
    } while (got > 0);
    return all;
  }

  Env& env_ = *Env::Default();
  std::string root_;
};

TEST(PathTest, DisplayJoinsWithOneBackslash) {
  EXPECT_EQ((Path{"outgoing_questionnaire", "x.csv"}).Display(), "outgoing_questionnaire\\x.csv");
  EXPECT_EQ((Path{"", "config.json"}).Display(), "config.json");
  EXPECT_EQ((Path{"archive", "..\\x"}).Display(), "archive\\..\\x");
}

TEST_F(PosixEnvTest, BackslashInANameIsPartOfOneFileName) {
  // Neither "a\b" nor "..\up" may reach another directory.
  for (const std::string name : {"a\\b.csv", "..\\up.csv"}) {
    std::unique_ptr<OutputFile> out;
    ASSERT_FALSE(env_.CreateOutput(Path{"dir", name}, 0666, &out).present()) << name;
    ASSERT_FALSE(out->Write("bytes").present());
    ASSERT_FALSE(out->Close().present());
    EXPECT_EQ(Get("dir/" + name), "bytes") << name;
  }
  std::vector<std::string> names;
  ASSERT_FALSE(env_.ListDirectory(Path{"", "dir"}, &names).present());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"..\\up.csv", "a\\b.csv"}));
  EXPECT_FALSE(fs::exists(root_ + "/up.csv"));

  fs::create_directory("archive");
  ASSERT_FALSE(env_.Rename(Path{"dir", "..\\up.csv"}, Path{"archive", "T...\\up.csv"}).present());
  EXPECT_EQ(Get("archive/T...\\up.csv"), "bytes");
}

TEST_F(PosixEnvTest, ReadRewindAndReadAgain) {
  Put("dir/in.csv", "hello, world");
  std::unique_ptr<InputFile> in;
  ASSERT_FALSE(env_.OpenInput(Path{"dir", "in.csv"}, DirectoryInput::kFailsToRead, &in).present());
  EXPECT_EQ(ReadAll(*in), "hello, world");
  ASSERT_FALSE(in->Rewind().present());
  EXPECT_EQ(ReadAll(*in), "hello, world");
  EXPECT_FALSE(in->Close().present());
}

TEST_F(PosixEnvTest, DirectoryOpensAndReadsAsEndOfInputOrFailsToRead) {
  fs::create_directory("dir/sub");
  std::unique_ptr<InputFile> in;
  ASSERT_FALSE(env_.OpenInput(Path{"dir", "sub"}, DirectoryInput::kReadsEmpty, &in).present());
  EXPECT_EQ(ReadAll(*in), "");
  EXPECT_FALSE(in->Rewind().present());
  EXPECT_FALSE(in->Close().present());

  ASSERT_FALSE(env_.OpenInput(Path{"dir", "sub"}, DirectoryInput::kFailsToRead, &in).present());
  char byte;
  size_t got = 1;
  EXPECT_EQ(in->Read(&byte, 1, &got).text(), "read dir\\sub: is a directory");
  EXPECT_EQ(got, 0u);
}

TEST_F(PosixEnvTest, CreateRefusesAnyExistingName) {
  Put("dir/out.csv", "an earlier run's output");
  fs::create_directory("dir/sub");
  // A link is not followed to a file that does not exist yet.
  fs::create_symlink(root_ + "/elsewhere.csv", "dir/link.csv");
  std::unique_ptr<OutputFile> out;
  EXPECT_EQ(env_.CreateOutput(Path{"dir", "out.csv"}, 0666, &out).text(),
            "create dir\\out.csv: file exists");
  EXPECT_EQ(env_.CreateOutput(Path{"dir", "sub"}, 0666, &out).text(),
            "create dir\\sub: file exists");
  EXPECT_EQ(env_.CreateOutput(Path{"dir", "link.csv"}, 0666, &out).text(),
            "create dir\\link.csv: file exists");
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(Get("dir/out.csv"), "an earlier run's output");
  EXPECT_FALSE(fs::exists(root_ + "/elsewhere.csv"));
}

TEST_F(PosixEnvTest, CheckNameFreeFindsAnyEntryOfTheName) {
  Put("dir/out.csv", "an earlier run's output");
  fs::create_directory("dir/sub");
  fs::create_symlink(root_ + "/elsewhere.csv", "dir/dangling.csv");
  const std::string too_long(300, 'n');
  struct Case {
    Path path;
    std::string text;  // "" for a free name
  };
  const Case cases[] = {
      {{"dir", "new.csv"}, ""},
      {{"dir", "out.csv"}, "create dir\\out.csv: file exists"},
      {{"dir", "sub"}, "create dir\\sub: file exists"},
      {{"dir", "dangling.csv"}, "create dir\\dangling.csv: file exists"},
      {{"nodir", "x.csv"}, "create nodir\\x.csv: no such file or directory"},
      {{"dir", too_long}, "create dir\\" + too_long + ": file name too long"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(env_.CheckNameFree(c.path).text(), c.text) << c.path.name;
  }
  EXPECT_EQ(Get("dir/out.csv"), "an earlier run's output");
}

TEST_F(PosixEnvTest, ANameLongerThanTheFileSystemHoldsFailsAsTooLongAndNothingElseDoes) {
  Put("dir/taken.csv", "");
  const std::string longest(255, 'n');
  std::string euros;  // 255 bytes, three each
  for (int i = 0; i < 85; ++i) euros += "\xE2\x82\xAC";
  struct Case {
    Path path;
    bool fits;
    std::string create;  // CreateOutput's text, "" when it succeeds
    bool too_long;
  };
  const Case cases[] = {
      {{"dir", longest}, true, "", false},
      {{"dir", longest + "n"}, false, "create dir\\" + longest + "n: file name too long", true},
      {{"dir", euros}, true, "", false},
      {{"dir", euros + "e"}, false, "create dir\\" + euros + "e: file name too long", true},
      {{"dir", "taken.csv"}, true, "create dir\\taken.csv: file exists", false},
      {{"nodir", "x.csv"}, true, "create nodir\\x.csv: no such file or directory", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(env_.NameFits(c.path.name), c.fits) << c.path.name;
    const Error free = env_.CheckNameFree(c.path);
    EXPECT_EQ(free.name_too_long(), c.too_long) << c.path.name;
    std::unique_ptr<OutputFile> out;
    const Error created = env_.CreateOutput(c.path, 0666, &out);
    EXPECT_EQ(created.text(), c.create) << c.path.name;
    EXPECT_EQ(created.name_too_long(), c.too_long) << c.path.name;
  }
}

TEST_F(PosixEnvTest, NoNameIsADevice) {
  for (const char* name : {"con.csv", "CON", "nul", "PRN.csv", "aux .csv", "COM1", "lpt9.x.y"}) {
    EXPECT_FALSE(env_.NameIsDevice(name)) << name;
  }
}

TEST_F(PosixEnvTest, OutputTakesTheReadAndWriteBitsItIsGivenNarrowedByTheUmask) {
  struct Case {
    unsigned given;
    mode_t umask;
    unsigned mode;
  };
  const Case cases[] = {
      {0600, 022, 0600}, {0640, 022, 0640}, {0666, 022, 0644},
      {0666, 077, 0600}, {0777, 000, 0666}, {04755, 000, 0644},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "out" + std::to_string(n++);
    const mode_t before = ::umask(c.umask);
    std::unique_ptr<OutputFile> out;
    const Error created = env_.CreateOutput(Path{"dir", name}, c.given, &out);
    ::umask(before);
    ASSERT_FALSE(created.present()) << created.text();
    // Writable through the new file even where its bits say read-only.
    EXPECT_FALSE(out->Write("x").present());
    EXPECT_FALSE(out->Close().present());
    EXPECT_EQ(static_cast<unsigned>(fs::status("dir/" + name).permissions()), c.mode)
        << std::oct << c.given << " under umask " << c.umask;
  }
}

TEST_F(PosixEnvTest, StatTellsWhatTheOpenFileIsNow) {
  Put("dir/in.csv", "a,b\n");
  fs::permissions("dir/in.csv", fs::perms::owner_read | fs::perms::owner_write);
  std::unique_ptr<InputFile> in;
  ASSERT_FALSE(env_.OpenInput(Path{"dir", "in.csv"}, DirectoryInput::kFailsToRead, &in).present());
  FileFacts opened;
  ASSERT_FALSE(in->Stat(&opened).present());
  EXPECT_EQ(opened.size, 4u);
  EXPECT_EQ(opened.permissions, 0600u);

  // Another program appends a row: the size moves on.
  std::ofstream("dir/in.csv", std::ios::binary | std::ios::app) << "1,2\n";
  FileFacts appended;
  ASSERT_FALSE(in->Stat(&appended).present());
  EXPECT_EQ(appended.size, 8u);

  // It rewrites a byte in place: only the write time tells.
  const int writer = ::open("dir/in.csv", O_WRONLY);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::pwrite(writer, "A", 1, 0), 1);
  const timespec later[2] = {{0, UTIME_OMIT}, {appended.write_time / 1000000000 + 5, 0}};
  ASSERT_EQ(::futimens(writer, later), 0);
  ::close(writer);
  FileFacts rewritten;
  ASSERT_FALSE(in->Stat(&rewritten).present());
  EXPECT_EQ(rewritten.size, 8u);
  EXPECT_NE(rewritten.write_time, appended.write_time);

  // A new file under its name is not the open one.
  fs::rename("dir/in.csv", "dir/moved.csv");
  Put("dir/in.csv", "another file altogether\n");
  FileFacts moved;
  ASSERT_FALSE(in->Stat(&moved).present());
  EXPECT_EQ(moved.size, 8u);
  EXPECT_EQ(moved.write_time, rewritten.write_time);
  EXPECT_FALSE(in->Close().present());
}

// What Stat tells of the file named `path` now.
FileFacts FactsOf(Env& env, const Path& path) {
  std::unique_ptr<InputFile> in;
  FileFacts facts;
  EXPECT_FALSE(env.OpenInput(path, DirectoryInput::kFailsToRead, &in).present()) << path.name;
  if (in != nullptr) {
    EXPECT_FALSE(in->Stat(&facts).present()) << path.name;
  }
  return facts;
}

TEST_F(PosixEnvTest, IdentityIsTheFilesThroughEveryNameAndAcrossARename) {
  Put("dir/export.csv", "a,b\n");
  Put("dir/other.csv", "a,b\n");
  const FileFacts original = FactsOf(env_, Path{"dir", "export.csv"});
  EXPECT_NE(original.file_id, 0u);

  // A second name, as a rename whose two names reached the disk apart leaves.
  fs::create_hard_link("dir/export.csv", "dir/T.export.csv");
  const FileFacts linked = FactsOf(env_, Path{"dir", "T.export.csv"});
  EXPECT_EQ(linked.volume, original.volume);
  EXPECT_EQ(linked.file_id, original.file_id);
  EXPECT_TRUE(SameFile(linked, original));

  // The same bytes in another file are not the file.
  EXPECT_FALSE(SameFile(FactsOf(env_, Path{"dir", "other.csv"}), original));

  fs::create_directory("archive");
  ASSERT_FALSE(env_.Rename(Path{"dir", "export.csv"}, Path{"archive", "export.csv"}).present());
  EXPECT_TRUE(SameFile(FactsOf(env_, Path{"archive", "export.csv"}), original));
}

TEST(SameFileTest, NeedsAKnownIdentityAndAnUnchangedFile) {
  FileFacts file;
  file.size = 4;
  file.write_time = 7;
  file.volume = 3;
  file.file_id = 12;
  const auto with = [&file](auto change) {
    FileFacts changed = file;
    change(changed);
    return changed;
  };
  EXPECT_TRUE(SameFile(file, file));
  EXPECT_FALSE(SameFile(file, with([](FileFacts& f) { f.file_id = 13; })));
  EXPECT_FALSE(SameFile(file, with([](FileFacts& f) { f.volume = 4; })));
  EXPECT_FALSE(SameFile(file, with([](FileFacts& f) { f.size = 5; })));
  EXPECT_FALSE(SameFile(file, with([](FileFacts& f) { f.write_time = 8; })));
  // Files that keep no identity (in memory, or on a file system giving
  // every file 0) are never taken for one another.
  const FileFacts unknown = with([](FileFacts& f) { f.file_id = 0; });
  EXPECT_FALSE(SameFile(unknown, unknown));
  EXPECT_FALSE(SameFile(FileFacts(), FileFacts()));
}

TEST_F(PosixEnvTest, RemoveFileRemovesOnlyWhatIsThere) {
  Put("dir/out.csv.partial", "half");
  EXPECT_EQ(env_.RemoveFile(Path{"dir", "out.csv.partial"}).text(), "");
  EXPECT_FALSE(fs::exists("dir/out.csv.partial"));
  EXPECT_EQ(env_.RemoveFile(Path{"dir", "out.csv.partial"}).text(),
            "remove dir\\out.csv.partial: no such file or directory");
}

// A system call to refuse, and the errno it then fails with.
struct Refusal {
  long syscall;
  int error;
};

// Runs `body` in a child process in which each of `refused` fails at once,
// as on a kernel or file system that lacks it, and returns the text `body`
// gave. An empty list refuses nothing.
std::string InChildRefusing(const std::vector<Refusal>& refused,
                            const std::function<std::string()>& body) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return "<pipe failed>";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_ends[0]);
    std::vector<sock_filter> filter = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    for (const Refusal& r : refused) {
      filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(r.syscall), 0, 1));
      filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<__u32>(r.error)));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    std::string text = "<cannot refuse system calls here>";
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0) {
      text = body();
    }
    [[maybe_unused]] const ssize_t n = ::write(pipe_ends[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(pipe_ends[0], buf, sizeof buf)) > 0;) text.append(buf, n);
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return text;
}

// Every file and directory under `dir`, with a file's content.
std::map<std::string, std::string> Tree(const std::string& dir) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream content;
    if (entry.is_directory()) {
      content << "<directory>";
    } else {
      content << in.rdbuf();
    }
    tree[entry.path().lexically_relative(dir).string()] = content.str();
  }
  return tree;
}

// A rename never replaces: not a file, not an empty directory, whether the
// file system refuses to replace in one step or the fallback does it.
TEST_F(PosixEnvTest, RenameMovesFilesAndDirectoriesButNeverReplaces) {
  struct Move {
    const char* from;
    const char* to;
    const char* text;  // the error's text, "" for a move made
  };
  const Move moves[] = {
      {"file", "file-moved", ""},
      {"folder", "folder-moved", ""},
      {"file-2", "taken", "rename v\\file-2 v\\taken: file exists"},
      {"file-3", "empty-folder", "rename v\\file-3 v\\empty-folder: file exists"},
      {"folder-2", "taken", "rename v\\folder-2 v\\taken: file exists"},
      {"folder-2", "empty-folder", "rename v\\folder-2 v\\empty-folder: file exists"},
      {"folder-3", "folder-3/inside", "rename v\\folder-3 v\\folder-3/inside: invalid argument"},
      {"gone", "anywhere", "rename v\\gone v\\anywhere: no such file or directory"},
  };
  const std::map<std::string, std::string> expected = {
      {"empty-folder", "<directory>"},
      {"file-2", "2"},
      {"file-3", "3"},
      {"file-moved", "1"},
      {"folder-2", "<directory>"},
      {"folder-3", "<directory>"},
      {"folder-moved", "<directory>"},
      {"folder-moved/inside", "i"},
      {"taken", "an earlier run's file"},
  };
  std::vector<Refusal> without_links = {{SYS_renameat2, EINVAL}, {SYS_linkat, EPERM}};
#ifdef SYS_link
  without_links.push_back({SYS_link, EPERM});
#endif
  struct Variant {
    const char* name;
    std::vector<Refusal> refused;
  };
  const Variant variants[] = {
      {"a file system that refuses to replace", {}},
      {"a file system without RENAME_NOREPLACE", {{SYS_renameat2, EINVAL}}},
      {"a kernel without renameat2", {{SYS_renameat2, ENOSYS}}},
      {"a file system without RENAME_NOREPLACE or hard links", without_links},
  };
  for (const Variant& variant : variants) {
    SCOPED_TRACE(variant.name);
    fs::remove_all("v");
    fs::create_directories("v/folder");
    fs::create_directories("v/folder-2");
    fs::create_directories("v/folder-3");
    fs::create_directories("v/empty-folder");
    Put("v/folder/inside", "i");
    Put("v/file", "1");
    Put("v/file-2", "2");
    Put("v/file-3", "3");
    Put("v/taken", "an earlier run's file");

    const std::string texts = InChildRefusing(variant.refused, [&moves] {
      std::string texts;
      for (const Move& m : moves) {
        texts += Env::Default()->Rename(Path{"v", m.from}, Path{"v", m.to}).text() + "\n";
      }
      return texts;
    });
    std::string expected_texts;
    for (const Move& m : moves) expected_texts += std::string(m.text) + "\n";
    EXPECT_EQ(texts, expected_texts);
    EXPECT_EQ(Tree("v"), expected);
  }
}

// An open input moves as Env::Rename moves its path: POSIX moves no file
// through its descriptor, so the caller checks the path still names it.
TEST_F(PosixEnvTest, MoveToMovesThePathTheFileWasOpenedByAndNeverReplaces) {
  fs::create_directories("v");
  Put("v/export", "1");
  Put("v/taken", "an earlier run's file");
  std::unique_ptr<InputFile> file;
  ASSERT_FALSE(env_.OpenInput(Path{"v", "export"}, DirectoryInput::kFailsToRead, &file).present());
  EXPECT_EQ(file->MoveTo(Path{"v", "taken"}).text(), "rename v\\export v\\taken: file exists");
  EXPECT_FALSE(file->MoveTo(Path{"v", "archived"}).present());
  EXPECT_EQ(file->MoveTo(Path{"v", "again"}).text(),
            "rename v\\export v\\again: no such file or directory");
  EXPECT_FALSE(file->Close().present());
  EXPECT_EQ(Tree("v"), (std::map<std::string, std::string>{{"archived", "1"},
                                                           {"taken", "an earlier run's file"}}));
}

// Where a move goes by hard link, the new name is on the disk before the old
// one is removed: a sync that fails in between fails the move, and the file
// stays under its old name only. The one-step move leaves the syncs to the
// caller.
TEST_F(PosixEnvTest, RenameByLinkSyncsTheNewNameBeforeTheOldOneGoes) {
  struct Case {
    const char* name;
    std::vector<Refusal> refused;
    const char* text;  // the error's text, "" for a move made
  };
  const Case cases[] = {
      {"a one-step move on a disk that fails", {{SYS_fsync, EIO}}, ""},
      {"a move by link on a disk that syncs", {{SYS_renameat2, EINVAL}}, ""},
      {"a move by link on a disk that fails",
       {{SYS_renameat2, EINVAL}, {SYS_fsync, EIO}},
       "rename v\\file v\\moved: input/output error"},
      {"a move by link where a directory cannot be synced",
       {{SYS_renameat2, EINVAL}, {SYS_fsync, EINVAL}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("v");
    fs::create_directory("v");
    Put("v/file", "1");
    const std::string text = InChildRefusing(c.refused, [] {
      return Env::Default()->Rename(Path{"v", "file"}, Path{"v", "moved"}).text();
    });
    EXPECT_EQ(text, c.text);
    const std::map<std::string, std::string> moved = {{"moved", "1"}};
    const std::map<std::string, std::string> unmoved = {{"file", "1"}};
    EXPECT_EQ(Tree("v"), *c.text == '\0' ? moved : unmoved);
  }
}

// A failed sync names what it synced; a directory that cannot be synced at
// all (EINVAL) counts as synced.
TEST_F(PosixEnvTest, SyncMakesOutputsAndDirectoriesDurableOrSaysWhyNot) {
  struct Case {
    const char* name;
    std::vector<Refusal> refused;
    std::string texts;  // the output's sync, then the directory's
  };
  const Case cases[] = {
      {"a disk that syncs", {}, "\n\n"},
      {"a disk that fails",
       {{SYS_fsync, EIO}},
       "sync dir\\out.csv: input/output error\nsync dir: input/output error\n"},
      {"a file system that cannot sync a directory",
       {{SYS_fsync, EINVAL}},
       "sync dir\\out.csv: invalid argument\n\n"},
  };
  for (const Case& c : cases) {
    fs::remove("dir/out.csv");
    const std::string texts = InChildRefusing(c.refused, [] {
      Env& env = *Env::Default();
      std::unique_ptr<OutputFile> out;
      if (env.CreateOutput(Path{"dir", "out.csv"}, 0666, &out).present()) return std::string("?");
      if (out->Write("rows\n").present()) return std::string("?");
      return out->Sync().text() + "\n" + env.SyncDirectory(Path{"", "dir"}).text() + "\n";
    });
    EXPECT_EQ(texts, c.texts) << c.name;
    EXPECT_EQ(Get("dir/out.csv"), "rows\n") << c.name;
  }
  EXPECT_EQ(env_.SyncDirectory(Path{"", "nodir"}).text(), "sync nodir: no such file or directory");
}

// Another run, holding one of the two run locks through an open file of its
// own: flock and OFD locks of two open files exclude each other, also in one
// process.
class OtherRun {
 public:
  enum Lock { kDirectory, kRunByte };
  explicit OtherRun(Lock lock)
      : lock_(lock),
        fd_(lock == kDirectory ? ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                               : ::open("config.json", O_RDWR | O_CLOEXEC)) {}
  ~OtherRun() { ::close(fd_); }
  bool TryLock() {
    if (lock_ == kDirectory) return ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    struct flock byte {};
    byte.l_type = F_WRLCK;
    byte.l_whence = SEEK_SET;
    byte.l_start = static_cast<off_t>(kRunLockByte);
    byte.l_len = 1;
    return ::fcntl(fd_, F_OFD_SETLK, &byte) == 0;
  }

 private:
  Lock lock_;
  int fd_;
};

const Path kConfig{"", "config.json"};

TEST_F(PosixEnvTest, RunLockExcludesOtherRunsUntilReleased) {
  Put("config.json", "{}");
  for (const OtherRun::Lock held : {OtherRun::kDirectory, OtherRun::kRunByte}) {
    SCOPED_TRACE(held == OtherRun::kDirectory ? "flock on the directory" : "config.json's byte");
    const OtherRun::Lock other_lock =
        held == OtherRun::kDirectory ? OtherRun::kRunByte : OtherRun::kDirectory;
    {
      OtherRun other(held);
      ASSERT_TRUE(other.TryLock());
      EXPECT_EQ(env_.LockWorkingDirectory(kConfig), WorkingDirectoryLock::kHeldByAnotherRun);
      // A run that stands back keeps neither lock.
      EXPECT_TRUE(OtherRun(other_lock).TryLock());
    }
    EXPECT_EQ(env_.LockWorkingDirectory(kConfig), WorkingDirectoryLock::kTaken);
    EXPECT_EQ(env_.LockWorkingDirectory(kConfig), WorkingDirectoryLock::kTaken);
    OtherRun other(held);
    EXPECT_FALSE(other.TryLock());
    env_.UnlockWorkingDirectory();
    EXPECT_TRUE(other.TryLock());
    env_.UnlockWorkingDirectory();  // not held: nothing to do
    EXPECT_EQ(env_.LockWorkingDirectory(kConfig), WorkingDirectoryLock::kHeldByAnotherRun);
  }
}

TEST_F(PosixEnvTest, RunLockLeavesConfigJsonAsItWasAndItsBytesFree) {
  const std::string config = "{\"questionnaireColumnMaps\": {}}";
  Put("config.json", config);
  const auto written = fs::last_write_time("config.json");
  ASSERT_EQ(env_.LockWorkingDirectory(kConfig), WorkingDirectoryLock::kTaken);
  // Windows keeps others from reading or writing a locked byte, so the
  // lock lies far beyond anything a config.json holds.
  const int other = ::open("config.json", O_RDWR | O_CLOEXEC);
  struct flock bytes {};
  bytes.l_type = F_WRLCK;
  bytes.l_whence = SEEK_SET;
  bytes.l_len = off_t{1} << 40;
  EXPECT_EQ(::fcntl(other, F_OFD_SETLK, &bytes), 0);
  ::close(other);
  env_.UnlockWorkingDirectory();
  EXPECT_EQ(Get("config.json"), config);
  EXPECT_EQ(fs::last_write_time("config.json"), written);
}

TEST_F(PosixEnvTest, RunLockHoldsWhereEitherLockCanBeHad) {
  Put("config.json", "{}");
  struct Case {
    const char* name;
    std::vector<Refusal> refused;
    const char* file;
    WorkingDirectoryLock answer;
  };
  const Case cases[] = {
      {"both", {}, "config.json", WorkingDirectoryLock::kTaken},
      {"NFS, where flock wants a descriptor open for writing",
       {{SYS_flock, EBADF}},
       "config.json",
       WorkingDirectoryLock::kTaken},
      {"no flock locks left", {{SYS_flock, ENOLCK}}, "config.json", WorkingDirectoryLock::kTaken},
      {"no record locks", {{SYS_fcntl, ENOLCK}}, "config.json", WorkingDirectoryLock::kTaken},
      {"a file that cannot be opened for writing",
       {},
       "missing.json",
       WorkingDirectoryLock::kTaken},
      {"neither lock on this file system",
       {{SYS_flock, EINVAL}, {SYS_fcntl, EINVAL}},
       "config.json",
       WorkingDirectoryLock::kUnavailable},
      {"no flock and a file that cannot be opened for writing",
       {{SYS_flock, ENOLCK}},
       "missing.json",
       WorkingDirectoryLock::kUnavailable},
      {"nothing can be opened",
       {{SYS_openat, EACCES}},
       "config.json",
       WorkingDirectoryLock::kUnavailable},
      {"a holder of the directory",
       {{SYS_flock, EWOULDBLOCK}},
       "config.json",
       WorkingDirectoryLock::kHeldByAnotherRun},
      {"a holder of the byte",
       {{SYS_fcntl, EAGAIN}},
       "config.json",
       WorkingDirectoryLock::kHeldByAnotherRun},
      {"a holder of the byte, as some systems say it",
       {{SYS_fcntl, EACCES}},
       "config.json",
       WorkingDirectoryLock::kHeldByAnotherRun},
      {"a holder of the byte without flock",
       {{SYS_flock, ENOLCK}, {SYS_fcntl, EAGAIN}},
       "config.json",
       WorkingDirectoryLock::kHeldByAnotherRun},
  };
  for (const Case& c : cases) {
    const std::string answer = InChildRefusing(c.refused, [&c] {
      return std::to_string(
          static_cast<int>(Env::Default()->LockWorkingDirectory(Path{"", c.file})));
    });
    EXPECT_EQ(answer, std::to_string(static_cast<int>(c.answer))) << c.name;
  }
}

TEST_F(PosixEnvTest, FailuresNameOperationAndPathAsShown) {
  std::unique_ptr<InputFile> in;
  std::unique_ptr<OutputFile> out;
  std::vector<std::string> names;
  EXPECT_EQ(env_.OpenInput(Path{"dir", "missing.csv"}, DirectoryInput::kReadsEmpty, &in).text(),
            "open dir\\missing.csv: no such file or directory");
  EXPECT_EQ(env_.CreateOutput(Path{"nodir", "x.csv"}, 0666, &out).text(),
            "create nodir\\x.csv: no such file or directory");
  EXPECT_EQ(env_.ListDirectory(Path{"", "nodir"}, &names).text(),
            "open nodir: no such file or directory");
  EXPECT_EQ(env_.Rename(Path{"dir", "missing"}, Path{"nodir", "x"}).text(),
            "rename dir\\missing nodir\\x: no such file or directory");
}

TEST_F(PosixEnvTest, WriteFailureNamesTheOutput) {
  std::unique_ptr<OutputFile> out;
  ASSERT_FALSE(env_.CreateOutput(Path{"dir", "out.csv"}, 0666, &out).present());
  // A file-size limit of 0 fails every write as a full disk would (the
  // environment keeps SIGXFSZ from ending the process).
  rlimit limit;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  rlimit none = limit;
  none.rlim_cur = 0;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
  const Error error = out->Write("x");
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  EXPECT_EQ(error.text(), "write dir\\out.csv: file too large");
}

TEST_F(PosixEnvTest, ReadFailureNamesTheInput) {
  // Reading a process's own memory at offset 0 fails with an I/O error.
  std::unique_ptr<InputFile> in;
  ASSERT_FALSE(
      env_.OpenInput(Path{"/proc/self", "mem"}, DirectoryInput::kFailsToRead, &in).present());
  char buf[16];
  size_t got;
  EXPECT_EQ(in->Read(buf, sizeof buf, &got).text(), "read /proc/self\\mem: input/output error");
}

}  // namespace
}  // namespace trellisk::platform

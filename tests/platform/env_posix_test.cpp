// The POSIX environment against real files in a scratch directory.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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
    ASSERT_FALSE(env_.CreateOutput(Path{"dir", name}, &out).present()) << name;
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

TEST_F(PosixEnvTest, CreateEmptiesAndRenameReplaces) {
  Put("dir/out.csv", "an older and longer content");
  std::unique_ptr<OutputFile> out;
  ASSERT_FALSE(env_.CreateOutput(Path{"dir", "out.csv"}, &out).present());
  ASSERT_FALSE(out->Write("new").present());
  ASSERT_FALSE(out->Close().present());
  EXPECT_EQ(Get("dir/out.csv"), "new");

  Put("dir/target", "old");
  ASSERT_FALSE(env_.Rename(Path{"dir", "out.csv"}, Path{"dir", "target"}).present());
  EXPECT_EQ(Get("dir/target"), "new");
  EXPECT_FALSE(fs::exists("dir/out.csv"));
}

TEST_F(PosixEnvTest, FailuresNameOperationAndPathAsShown) {
  std::unique_ptr<InputFile> in;
  std::unique_ptr<OutputFile> out;
  std::vector<std::string> names;
  EXPECT_EQ(env_.OpenInput(Path{"dir", "missing.csv"}, DirectoryInput::kReadsEmpty, &in).text(),
            "open dir\\missing.csv: no such file or directory");
  EXPECT_EQ(env_.CreateOutput(Path{"nodir", "x.csv"}, &out).text(),
            "create nodir\\x.csv: no such file or directory");
  EXPECT_EQ(env_.ListDirectory(Path{"", "nodir"}, &names).text(),
            "open nodir: no such file or directory");
  EXPECT_EQ(env_.Rename(Path{"dir", "missing"}, Path{"nodir", "x"}).text(),
            "rename dir\\missing nodir\\x: no such file or directory");
}

TEST_F(PosixEnvTest, WriteFailureNamesTheOutput) {
  std::unique_ptr<OutputFile> out;
  // /dev/full fails every write as a full disk would.
  ASSERT_FALSE(env_.CreateOutput(Path{"/dev", "full"}, &out).present());
  EXPECT_EQ(out->Write("x").text(), "write /dev\\full: no space left on device");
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

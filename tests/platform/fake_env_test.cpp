// The FakeEnv tells a file's identity as the platforms do, so that a test
// of the run can trust what SameFile finds in it.

#include "support/fake_env.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/env.h"

namespace trellisk::testing {
namespace {

using platform::FileFacts;
using platform::Path;
using platform::SameFile;

FileFacts StatOf(FakeEnv& env, const Path& path) {
  std::unique_ptr<platform::InputFile> in;
  FileFacts facts;
  EXPECT_FALSE(env.OpenInput(path, platform::DirectoryInput::kFailsToRead, &in).present());
  if (in != nullptr) {
    EXPECT_FALSE(in->Stat(&facts).present());
  }
  return facts;
}

TEST(FakeEnvTest, IdentityFollowsTheFileThroughRenamesAndLinks) {
  FakeEnv env = FakeWorkspace("{}");
  const Path queued{"outgoing_questionnaire", "in.csv"};
  const Path archived{"archive", "20210309140305.in.csv"};
  env.AddFile(queued.dir, queued.name, "a,b\n");
  env.AddFile(queued.dir, "other.csv", "a,b\n");
  const FileFacts original = StatOf(env, queued);
  EXPECT_FALSE(SameFile(StatOf(env, Path{queued.dir, "other.csv"}), original));

  env.AddLink(queued, archived);
  EXPECT_TRUE(SameFile(StatOf(env, archived), original));
  EXPECT_TRUE(SameFile(StatOf(env, queued), original));

  // The queue's name goes; the archived one is still the file.
  ASSERT_FALSE(env.RemoveFile(queued).present());
  EXPECT_TRUE(SameFile(StatOf(env, archived), original));
  ASSERT_FALSE(env.Rename(archived, queued).present());
  EXPECT_TRUE(SameFile(StatOf(env, queued), original));

  // A new file of a name that another file had is another file.
  const Path output{"outgoing", "in.csv.20210309140305.csv"};
  std::unique_ptr<platform::OutputFile> out;
  ASSERT_FALSE(env.CreateOutput(output, 0666, &out).present());
  ASSERT_FALSE(env.RemoveFile(queued).present());
  env.AddFile(queued.dir, queued.name, "a,b\n");
  EXPECT_FALSE(SameFile(StatOf(env, queued), original));
  EXPECT_FALSE(SameFile(StatOf(env, output), original));
}

}  // namespace
}  // namespace trellisk::testing

#include "run_driver.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "configparser/config_file.h"
#include "console_lines.h"
#include "convert/convert_file.h"
#include "loghelper/close_prompt.h"
#include "loghelper/fatal.h"
#include "progress_title.h"

namespace trellisk {

using loghelper::FatalErr;
using loghelper::IsErr;

namespace {

// The run's stamp: fourteen digits, YYYYMMDDhhmmss.
std::string FormatTimestamp(const platform::LocalTime& t) {
  char digits[32];
  const int n = std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d", t.year, t.month,
                              t.day, t.hour, t.minute, t.second);
  return std::string(digits, n > 0 ? static_cast<size_t>(n) : 0);
}

// outgoing\<name>.<timestamp>.csv
platform::Path OutputPath(std::string_view name, std::string_view timestamp) {
  std::string file(name);
  file.append(1, '.').append(timestamp).append(".csv");
  return platform::Path{std::string(FileWritename), std::move(file)};
}

// archive\<timestamp>.<name>
platform::Path ArchivePath(std::string_view name, std::string_view timestamp) {
  std::string file(timestamp);
  file.append(1, '.').append(name);
  return platform::Path{std::string(ArchiveDirname), std::move(file)};
}

// Converts and archives entry `index` of the `count` listed.
void ConvertEntry(platform::Env& env, const std::string& file, size_t index, size_t count,
                  const std::string& timestamp,
                  const std::optional<configparser::TextMap>& questionnaireColumnMaps) {
  const platform::Path fileLocation{std::string(FilesDirname), file};
  std::unique_ptr<platform::InputFile> csvFile;
  // A sub-directory among the entries converts as an empty table.
  FatalErr(env, env.OpenInput(fileLocation, platform::DirectoryInput::kReadsEmpty, &csvFile));
  platform::FileFacts opened;
  FatalErr(env, csvFile->Stat(&opened));
  // The output is written under a name of its own until it is whole and on
  // the disk, so that whatever reads `outgoing` never takes a part for the
  // whole; a run that ends early leaves it there. A finished output of the
  // same name still stops the run before anything is written.
  const platform::Path output = OutputPath(file, timestamp);
  const platform::Path partial{output.dir, output.name + ".partial"};
  FatalErr(env, env.CheckNameFree(output));
  std::unique_ptr<platform::OutputFile> outgoingFile;
  // No more readable than the export it is made from.
  FatalErr(env, env.CreateOutput(partial, opened.permissions, &outgoingFile));

  ProgressTitle title(env, *csvFile, opened.size, file, index, count);
  const convert::ConvertReport report =
      convert::ConvertFile(env, title, *outgoingFile, questionnaireColumnMaps, &title);

  platform::FileFacts converted;
  FatalErr(env, csvFile->Stat(&converted));
  // Closing the input cannot lose anything.
  [[maybe_unused]] const Error ignored = csvFile->Close();
  if (converted.size != opened.size || converted.write_time != opened.write_time) {
    // Another program is still writing the export: the output lacks what
    // came after the open, the export keeps every row for the next run.
    [[maybe_unused]] const Error discarded = outgoingFile->Close();
    FatalErr(env, env.RemoveFile(partial));
    env.WriteStdout(SuccessLine(file));
    env.WriteStdout(FindingNotice(file, convert::Finding::kChangedWhileRead));
    env.WriteStdout("\n");
    return;
  }
  // A failed sync or close of the output may mean lost rows: the input must
  // then stay where it is. Only an output that is published and durable
  // lets the input go to the archive.
  FatalErr(env, outgoingFile->Sync());
  FatalErr(env, outgoingFile->Close());
  FatalErr(env, env.Rename(partial, output));
  FatalErr(env, env.SyncDirectory(platform::Path{"", std::string(FileWritename)}));

  env.WriteStdout(SuccessLine(file));
  if (IsErr(env.Rename(fileLocation, ArchivePath(file, timestamp)))) {
    env.WriteStdout(ArchiveNotice(file));
  }
  if (const std::string notices = ConversionNotices(file, report); !notices.empty()) {
    env.WriteStdout(notices);
  }
  env.WriteStdout("\n");
}

}  // namespace

void EndForLackOfMemory(platform::Env& env, std::string_view what) {
  FatalErr(env, Error::Of(std::string(what) + ": not enough memory"));
}

void Run(platform::Env& env) {
  const std::string timestamp = FormatTimestamp(env.Now());
  const configparser::ConfigFile configFile =
      configparser::NewConfigFile(env, std::string(ConfigFilename));
  const std::optional<configparser::TextMap>& questionnaireColumnMaps =
      configFile.QuestionnaireColumnMaps;
  // A misspelt setting or a column map entry that cannot act would
  // otherwise go unseen.
  for (const configparser::ConfigNotice& notice : configFile.notices) {
    env.WriteStdout(ConfigNoticeLine(notice));
  }
  if (!configFile.notices.empty()) env.WriteStdout("\n");

  // Held until the last entry is done: a run started meanwhile (a second
  // double-click) would convert the same entries again.
  if (env.LockWorkingDirectory(platform::Path{"", std::string(ConfigFilename)}) ==
      platform::WorkingDirectoryLock::kHeldByAnotherRun) {
    FatalErr(env, Error::Of("another Trellisk run is converting in this folder; wait until its "
                            "window shows \"" +
                            std::string(loghelper::kClosePrompt) + "\" and run again"));
  }
  std::vector<std::string> dirs;
  FatalErr(env, env.ListDirectory(platform::Path{"", std::string(FilesDirname)}, &dirs));
  for (size_t i = 0; i < dirs.size(); ++i) {
    try {
      ConvertEntry(env, dirs[i], i + 1, dirs.size(), timestamp, questionnaireColumnMaps);
    } catch (const std::bad_alloc&) {
      // Memory grows with an entry's longest line; the entry stays where it is.
      EndForLackOfMemory(env,
                         "read " + platform::Path{std::string(FilesDirname), dirs[i]}.Display());
    }
  }
  env.RestoreConsoleTitle();

  // A window left open at the prompt must not refuse the next run.
  env.UnlockWorkingDirectory();
  loghelper::PromptToClose(env);
}

}  // namespace trellisk

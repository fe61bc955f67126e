#include "run_driver.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "configparser/config_file.h"
#include "console_lines.h"
#include "convert/convert_file.h"
#include "loghelper/close_prompt.h"
#include "loghelper/fatal.h"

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

void ConvertEntry(platform::Env& env, const std::string& file, const std::string& timestamp,
                  const std::optional<configparser::TextMap>& questionnaireColumnMaps) {
  const platform::Path fileLocation{std::string(FilesDirname), file};
  std::unique_ptr<platform::InputFile> csvFile;
  // A sub-directory among the entries converts as an empty table.
  FatalErr(env, env.OpenInput(fileLocation, platform::DirectoryInput::kReadsEmpty, &csvFile));
  const bool folder = csvFile->IsDirectory();
  std::unique_ptr<platform::OutputFile> outgoingFile;
  FatalErr(env, env.CreateOutput(OutputPath(file, timestamp), &outgoingFile));

  const convert::ConvertReport report =
      convert::ConvertFile(env, *csvFile, *outgoingFile, questionnaireColumnMaps);

  // A failed close of the output may mean lost rows: the input must then
  // stay where it is. Closing the input cannot lose anything.
  FatalErr(env, outgoingFile->Close());
  [[maybe_unused]] const Error ignored = csvFile->Close();

  env.WriteStdout(SuccessLine(file));
  if (IsErr(env.Rename(fileLocation, ArchivePath(file, timestamp)))) {
    env.WriteStdout(ArchiveNotice(file));
  }
  if (const std::string notices = ConversionNotices(file, folder, report); !notices.empty()) {
    env.WriteStdout(notices);
  }
  env.WriteStdout("\n");
}

}  // namespace

void Run(platform::Env& env) {
  const std::string timestamp = FormatTimestamp(env.Now());
  const configparser::ConfigFile configFile =
      configparser::NewConfigFile(env, std::string(ConfigFilename));
  const std::optional<configparser::TextMap>& questionnaireColumnMaps =
      configFile.QuestionnaireColumnMaps;
  // A setting the loader skipped may be one the user misspelt.
  for (const std::string& key : configFile.unknown_keys) {
    env.WriteStdout(UnknownSettingNotice(key));
  }
  if (!configFile.unknown_keys.empty()) env.WriteStdout("\n");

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
  for (const std::string& file : dirs) {
    ConvertEntry(env, file, timestamp, questionnaireColumnMaps);
  }

  // A window left open at the prompt must not refuse the next run.
  env.UnlockWorkingDirectory();
  loghelper::PromptToClose(env);
}

}  // namespace trellisk

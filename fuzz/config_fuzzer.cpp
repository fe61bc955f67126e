// The configuration reader on any bytes: it never crashes, and the outcome
// is either a loaded record or exactly one error text of a known form that
// carries no configured value (the stop for a misspelt column map names the key).

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "configparser/config_file.h"
#include "configparser/json_syntax.h"
#include "fuzz_support.h"

namespace trellisk::fuzz {
namespace {

constexpr std::string_view kKeys[] = {
    "endpoint", "token",      "requestHeaders",       "daysToKeepFiles",        "database",
    "csv",      "columnMaps", "multiSelectSeparator", "questionnaireColumnMaps"};
constexpr std::string_view kKinds[] = {"string", "number", "bool", "array", "object"};
constexpr std::string_view kIntegerPlace = " into ConfigFile.daysToKeepFiles (a 64-bit integer)";

// Every type-mismatch text but those that show a number for daysToKeepFiles.
std::set<std::string> MismatchTexts() {
  std::set<std::string> texts;
  for (const std::string_view kind_view : kKinds) {
    const std::string kind(kind_view);
    texts.insert("cannot load " + kind + " into ConfigFile (an object)");
    for (const std::string_view key_view : kKeys) {
      const std::string key(key_view);
      for (const char* expected : {"a text", "a 64-bit integer", "a map of text to text"}) {
        texts.insert("cannot load " + kind + " into ConfigFile." + key + " (" + expected + ")");
      }
      texts.insert("cannot load " + kind + " into an entry of ConfigFile." + key + " (a text)");
    }
  }
  return texts;
}

// "cannot load number <as written> into ConfigFile.daysToKeepFiles (...)".
bool IsNumberMismatch(std::string_view text) {
  constexpr std::string_view kPrefix = "cannot load number ";
  if (!text.starts_with(kPrefix) || !text.ends_with(kIntegerPlace)) return false;
  const std::string_view number =
      text.substr(kPrefix.size(), text.size() - kPrefix.size() - kIntegerPlace.size());
  return !number.empty() && number.find_first_not_of("-+.eE0123456789") == std::string_view::npos;
}

// The stop for a misspelt questionnaireColumnMaps, whatever the key.
bool IsMisspeltColumnMaps(std::string_view text) {
  constexpr std::string_view kPrefix = "config.json has a setting \"";
  constexpr std::string_view kSuffix =
      "\" that Trellisk does not know (did you mean \"questionnaireColumnMaps\"?); nothing was "
      "converted";
  return text.size() >= kPrefix.size() + kSuffix.size() && text.starts_with(kPrefix) &&
         text.ends_with(kSuffix);
}

bool IsSyntaxText(std::string_view text) {
  return text == "unexpected end of JSON input" || text.starts_with("invalid character '");
}

void CheckDecoding(std::string_view content) {
  static const std::set<std::string> kMismatchTexts = MismatchTexts();
  configparser::ConfigFile config;
  const Error error = configparser::DecodeConfigFile(content, &config);
  const Error syntax = configparser::CheckJsonSyntax(content);
  if (syntax.present()) {
    Check(error.present() && error.text() == syntax.text(), "a syntax error is the outcome");
    Check(IsSyntaxText(error.text()), "a syntax error text has a known form");
  }
  if (error.present()) {
    const bool misspelt = !syntax.present() && IsMisspeltColumnMaps(error.text());
    // A misspelt key is shown as decoded, as its NOTICE shows it, line feeds and all.
    Check(misspelt || error.text().find('\n') == std::string::npos, "an error is one line");
    Check(syntax.present() || misspelt || kMismatchTexts.count(error.text()) ||
              IsNumberMismatch(error.text()),
          "a type mismatch text has a known form");
    Check(!misspelt || !config.QuestionnaireColumnMaps,
          "a misspelt column map stops only a document without the map");
  } else {
    Check(config.RequestHeaders.has_value(), "a loaded record has request headers");
    Check(config.RequestHeaders->at("Authorization") == "Bearer " + config.Token,
          "the authorization header carries the token");
    Check(config.RequestHeaders->at("Accept") == "application/json", "the accept header is set");
  }

  // Decoding is a function of the content.
  configparser::ConfigFile again;
  const Error again_error = configparser::DecodeConfigFile(content, &again);
  Check(again_error.present() == error.present() && again_error.text() == error.text(),
        "decoding twice gives the same outcome");
  Check(again.Token == config.Token && again.Endpoint == config.Endpoint &&
            again.DaysToKeepFiles == config.DaysToKeepFiles &&
            again.QuestionnaireColumnMaps == config.QuestionnaireColumnMaps &&
            again.RequestHeaders == config.RequestHeaders,
        "decoding twice gives the same record");
}

}  // namespace
}  // namespace trellisk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  trellisk::fuzz::CheckDecoding(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

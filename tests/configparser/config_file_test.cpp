#include "configparser/config_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/expect_fatal.h"
#include "support/fake_env.h"
#include "support/memory_files.h"

namespace trellisk::configparser {
namespace {

using namespace std::string_literals;

// Every field of a record as text, maps sorted, so that a failing
// comparison shows the whole difference.
std::string Describe(const ConfigFile& c) {
  std::string out;
  const auto map = [&out](const char* name, const std::optional<TextMap>& m) {
    out += name;
    if (!m) {
      out += ": absent\n";
      return;
    }
    std::vector<std::pair<std::string, std::string>> entries(m->begin(), m->end());
    std::sort(entries.begin(), entries.end());
    out += ": {";
    for (const auto& [key, value] : entries) out += "[" + key + "]=[" + value + "] ";
    out += "}\n";
  };
  out += "Endpoint: [" + c.Endpoint + "]\n";
  out += "Token: [" + c.Token + "]\n";
  map("RequestHeaders", c.RequestHeaders);
  out += "DaysToKeepFiles: " + std::to_string(c.DaysToKeepFiles) + "\n";
  map("Database", c.Database);
  map("Csv", c.Csv);
  map("MultiSelectSeparator", c.MultiSelectSeparator);
  map("ColumnMaps", c.ColumnMaps);
  map("QuestionnaireColumnMaps", c.QuestionnaireColumnMaps);
  return out;
}

// The request headers of a file that gives neither headers nor a token.
const TextMap kPlainHeaders = {{"Authorization", "Bearer "}, {"Accept", "application/json"}};

struct LoadCase {
  const char* name;
  std::string json;
  ConfigFile want;
};

const LoadCase kLoadCases[] = {
    {"empty object", "{}", {.RequestHeaders = kPlainHeaders}},
    {"null document", " null\n", {.RequestHeaders = kPlainHeaders}},
    {"every field",
     R"({"endpoint": "https://h/api", "token": "T0k", "requestHeaders": {"X-Id": "7"},
         "daysToKeepFiles": 30, "database": {"host": "db"}, "csv": {"delimiter": ","},
         "multiSelectSeparator": {"q1": ";"}, "columnMaps": {"A": "a"},
         "questionnaireColumnMaps": {"patient id": "record_id"}})",
     {.Endpoint = "https://h/api",
      .Token = "T0k",
      .RequestHeaders =
          TextMap{{"X-Id", "7"}, {"Authorization", "Bearer T0k"}, {"Accept", "application/json"}},
      .DaysToKeepFiles = 30,
      .Database = TextMap{{"host", "db"}},
      .Csv = TextMap{{"delimiter", ","}},
      .MultiSelectSeparator = TextMap{{"q1", ";"}},
      .ColumnMaps = TextMap{{"A", "a"}},
      .QuestionnaireColumnMaps = TextMap{{"patient id", "record_id"}}}},
    {"empty map is present",
     R"({"questionnaireColumnMaps": {}})",
     {.RequestHeaders = kPlainHeaders, .QuestionnaireColumnMaps = TextMap{}}},
    {"null map is absent",
     R"({"questionnaireColumnMaps": null})",
     {.RequestHeaders = kPlainHeaders}},
    {"map keys kept as written",
     R"({"columnMaps": {" Patient ID ": "x", "": "blank key"}})",
     {.RequestHeaders = kPlainHeaders,
      .ColumnMaps = TextMap{{" Patient ID ", "x"}, {"", "blank key"}}}},
    {"null entry value is the empty text",
     R"({"csv": {"a": null, "b": "2"}})",
     {.RequestHeaders = kPlainHeaders, .Csv = TextMap{{"a", ""}, {"b", "2"}}}},
    {"later entry of one object wins",
     R"({"csv": {"a": "1", "a": "2"}})",
     {.RequestHeaders = kPlainHeaders, .Csv = TextMap{{"a", "2"}}}},

    // Choosing the field of a member.
    {"key in other case",
     R"({"QuestionnaireColumnMaps": {"a": "b"}})",
     {.RequestHeaders = kPlainHeaders, .QuestionnaireColumnMaps = TextMap{{"a", "b"}}}},
    {"key in capitals",
     R"({"QUESTIONNAIRECOLUMNMAPS": {"a": "b"}})",
     {.RequestHeaders = kPlainHeaders, .QuestionnaireColumnMaps = TextMap{{"a", "b"}}}},
    {"key with escapes",
     R"({"\u0065ndpoint": "e"})",
     {.Endpoint = "e", .RequestHeaders = kPlainHeaders}},
    {"Kelvin sign for k",
     "{\"daysTo\xE2\x84\xAA"
     "eepFiles\": 5, \"TO\\u212AEN\": \"t\"}",
     {.Token = "t",
      .RequestHeaders = TextMap{{"Authorization", "Bearer t"}, {"Accept", "application/json"}},
      .DaysToKeepFiles = 5}},
    {"long s for s",
     "{\"day\xC5\xBFToKeepFile\\u017F\": 6, \"C\xC5\xBFV\": {}}",
     {.RequestHeaders = kPlainHeaders, .DaysToKeepFiles = 6, .Csv = TextMap{}}},
    {"misspelt key ignored",
     R"({"questionaireColumnMaps": {"a": "b"}, "questionnaireColumnMaps": null})",
     {.RequestHeaders = kPlainHeaders}},
    {"other look-alike letters ignored",
     "{\"endpo\xC4\xB1nt\": 1, \"ENDPO\xC4\xB0NT\": 2, \"endpoint \": 3, \"\xE2\x84\xAAsv\": 4, "
     "\"\xC5\xBFoken\": 5, \"endpoint\\u0000\": 6}",
     {.RequestHeaders = kPlainHeaders}},
    {"unknown keys skipped with any value",
     R"({"other": {"a": [1, {"b": "}]"}, 2.5e3, null], "c": "\"]}\\"}, "x": [[]], "y": true,
         "endpoint": "e"})",
     {.Endpoint = "e", .RequestHeaders = kPlainHeaders}},

    // The 64-bit integer.
    {"minus zero", R"({"daysToKeepFiles": -0})", {.RequestHeaders = kPlainHeaders}},
    {"largest integer",
     R"({"daysToKeepFiles": 9223372036854775807})",
     {.RequestHeaders = kPlainHeaders, .DaysToKeepFiles = LLONG_MAX}},
    {"smallest integer",
     R"({"daysToKeepFiles": -9223372036854775808})",
     {.RequestHeaders = kPlainHeaders, .DaysToKeepFiles = LLONG_MIN}},

    // Repeated keys.
    {"last text that is not null wins",
     R"({"endpoint": "a", "ENDPOINT": "b", "Endpoint": null, "token": null})",
     {.Endpoint = "b", .RequestHeaders = kPlainHeaders}},
    {"last integer that is not null wins",
     R"({"daysToKeepFiles": 1, "DaysToKeepFiles": 2, "daysToKeepFiles": null})",
     {.RequestHeaders = kPlainHeaders, .DaysToKeepFiles = 2}},
    {"repeated map merges",
     R"({"questionnaireColumnMaps": {"a": "1", "b": "2"},
         "QuestionnaireColumnMaps": {"b": "3", "c": null}})",
     {.RequestHeaders = kPlainHeaders,
      .QuestionnaireColumnMaps = TextMap{{"a", "1"}, {"b", "3"}, {"c", ""}}}},
    {"map then null is absent",
     R"({"csv": {"a": "1"}, "CSV": null})",
     {.RequestHeaders = kPlainHeaders}},
    {"null then map starts afresh",
     R"({"csv": {"a": "1"}, "csv": null, "csv": {"b": "2"}})",
     {.RequestHeaders = kPlainHeaders, .Csv = TextMap{{"b", "2"}}}},

    // The request headers.
    {"request headers completed",
     R"({"token": "s3cr3t", "requestHeaders": {"Accept": "text/html", "accept": "text/csv",
         "Authorization": "Basic x", "authorization": "y", "X": "z"}})",
     {.Token = "s3cr3t",
      .RequestHeaders = TextMap{{"Accept", "application/json"},
                                {"accept", "text/csv"},
                                {"Authorization", "Bearer s3cr3t"},
                                {"authorization", "y"},
                                {"X", "z"}}}},
    {"null request headers made present",
     R"({"requestHeaders": null, "token": "é"})",
     {.Token = "é",
      .RequestHeaders = TextMap{{"Authorization", "Bearer é"}, {"Accept", "application/json"}}}},
};

TEST(DecodeConfigFile, LoadsFieldsByTheirRules) {
  for (const LoadCase& c : kLoadCases) {
    ConfigFile got;
    const Error err = DecodeConfigFile(c.json, &got);
    EXPECT_EQ(err.text(), "") << c.name;
    EXPECT_EQ(Describe(got), Describe(c.want)) << c.name;
  }
}

// A notice as one line: its kind and its texts.
std::string Describe(const ConfigNotice& n) {
  switch (n.kind) {
    case ConfigNotice::Kind::kUnknownSetting:
      return "unknown [" + n.key + "]";
    case ConfigNotice::Kind::kNearSetting:
      return "near [" + n.key + "] meant [" + n.meant + "]";
    case ConfigNotice::Kind::kKeyNeverMatches:
      return "key [" + n.key + "] meant [" + n.meant + "]";
    case ConfigNotice::Kind::kValueNotAName:
      return "value [" + n.key + "]=[" + n.value + "] meant [" + n.meant + "]";
    case ConfigNotice::Kind::kKeyRepeated:
      return "repeat [" + n.key + "]=[" + n.value + "]";
  }
  return "";
}

TEST(DecodeConfigFile, NotesMistakesThatWouldPassUnseen) {
  struct Case {
    const char* name;
    std::string json;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"none", R"({"endpoint": "e", "QUESTIONNAIRECOLUMNMAPS": {}, "to\u212Aen": "t"})", {}},
      {"null document", "null", {}},
      {"a misspelt map beside the real one",
       R"({"questionaireColumnMaps": {"a": "b"}, "questionnaireColumnMaps": {}})",
       {"near [questionaireColumnMaps] meant [questionnaireColumnMaps]"}},
      {"settings far from all, as written, escapes resolved, in document order, each once",
       R"({"b\u0041d": 1, "endpoint": "e", "x": null, "bAd": 2, "x": [], "": {}})",
       {"unknown [bAd]", "unknown [x]", "unknown []"}},
      {"keys inside a map or a skipped value are not settings",
       R"({"csv": {"nope": "1"}, "other": {"deeper": {"key": 1}}})",
       {"unknown [other]"}},
      {"near ignoring case; a swap of neighbours counts as two",
       R"({"DAYSTOKEEPFILE": 1, "endpiont": "e", "dyasToKeepFils": 2, "tsv": {}})",
       {"near [DAYSTOKEEPFILE] meant [daysToKeepFiles]", "near [endpiont] meant [endpoint]",
        "unknown [dyasToKeepFils]", "near [tsv] meant [csv]"}},
      {"two edits counted in characters, not bytes",
       R"({"éndpoïnt": "e", "éndpoïnts": "e"})",
       {"near [éndpoïnt] meant [endpoint]", "unknown [éndpoïnts]"}},
      {"column map keys that never match, as decoded",
       R"({"questionnaireColumnMaps": {"Patient ID": "record_id", " sex": "patient_sex",
           "visit\u00A0": "visit_date", "P\u0041tient": "record_id", "Größe": "x",
           "straße": "x", "": "x", "ok": null, "Bad": null}})",
       {"key [Patient ID] meant [patient id]", "key [ sex] meant [sex]",
        "key [visit\u00A0] meant [visit]", "key [PAtient] meant [patient]",
        "key [Größe] meant [größe]", "key [Bad] meant [bad]"}},
      {"map values near a column name",
       R"({"questionnaireColumnMaps": {"patient id": "Record_ID", "sex": " patient_sex",
           "d": "visit_date\t", "q": "QUESTION_NAME", "o": "Option", "c": "transaction_Codes",
           "fine": "record_id", "other": "recordid", "empty": "", "e": "record\u005FID"}})",
       {"value [patient id]=[Record_ID] meant [record_id]",
        "value [sex]=[ patient_sex] meant [patient_sex]",
        "value [d]=[visit_date\t] meant [visit_date]",
        "value [q]=[QUESTION_NAME] meant [question_name]", "value [o]=[Option] meant [option]",
        "value [c]=[transaction_Codes] meant [transaction_codes]",
        "value [e]=[record_ID] meant [record_id]"}},
      {"map values that are a column name with blanks or hyphens for underscores",
       R"({"questionnaireColumnMaps": {"q": "question name", "d": "Visit-Date",
           "c": "transaction codes", "p": " Record-ID ", "t": "visit\tdate",
           "n": "question\u00A0name", "s": "patient_-sex", "w": "question  name",
           "x": "visit\u2013date", "y": "_record_id", "z": "record id!", "b": "-option"}})",
       {"value [q]=[question name] meant [question_name]",
        "value [d]=[Visit-Date] meant [visit_date]",
        "value [c]=[transaction codes] meant [transaction_codes]",
        "value [p]=[ Record-ID ] meant [record_id]", "value [t]=[visit\tdate] meant [visit_date]",
        "value [n]=[question\u00A0name] meant [question_name]"}},
      {"an entry with both: the key first; document order across settings and entries",
       R"({"colour": 1, "QuestionnaireColumnMaps": {"Patient ID": "Record_ID"}, "endpont": "e"})",
       {"unknown [colour]", "key [Patient ID] meant [patient id]",
        "value [Patient ID]=[Record_ID] meant [record_id]", "near [endpont] meant [endpoint]"}},
      {"each once",
       R"({"questionnaireColumnMaps": {"A": "Option", "A": "Option", "A": "x"},
                        "questionnaireColumnMaps": {"A": "Option"}})",
       {"key [A] meant [a]", "value [A]=[Option] meant [option]", "repeat [A]=[x]"}},
      {"only the column map that header cells are looked up in",
       R"({"columnMaps": {"Patient ID": "Record_ID"}, "csv": {"A ": "Option"},
           "requestHeaders": {"X": "record_ID"}})",
       {}},
  };
  for (const Case& c : cases) {
    ConfigFile got;
    EXPECT_EQ(DecodeConfigFile(c.json, &got).text(), "") << c.name;
    std::vector<std::string> notices;
    for (const ConfigNotice& n : got.notices) notices.push_back(Describe(n));
    EXPECT_EQ(notices, c.want) << c.name;
  }
}

// The notices of a document that loads.
std::vector<std::string> NoticesOf(const std::string& json) {
  ConfigFile got;
  EXPECT_EQ(DecodeConfigFile(json, &got).text(), "") << json;
  std::vector<std::string> notices;
  for (const ConfigNotice& n : got.notices) notices.push_back(Describe(n));
  return notices;
}

TEST(DecodeConfigFile, NotesAColumnMapKeyGivenAgainWithAnotherValue) {
  struct Case {
    const char* name;
    std::string entries;  // the members of one questionnaireColumnMaps object
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"the same value again", R"("patient id": "record_id", "patient id": "record_id")", {}},
      {"another value",
       R"("patient id": "record_id", "sex": "patient_sex", "patient id": "patient_sex")",
       {"repeat [patient id]=[patient_sex]"}},
      {"three values: one notice, naming the last",
       R"("a": "x", "a": "y", "a": "z")",
       {"repeat [a]=[z]"}},
      {"back to the first value, which is the one used",
       R"("a": "x", "a": "y", "a": "x")",
       {"repeat [a]=[x]"}},
      {"the same, then another", R"("a": "x", "a": "x", "a": "y")", {"repeat [a]=[y]"}},
      {"null is the empty text", R"("a": null, "a": "", "b": "x", "b": null)", {"repeat [b]=[]"}},
      {"keys compared as written", R"("a": "x", "a ": "y", "\u0061": "x")", {"key [a ] meant [a]"}},
      {"in document order: where the first other value stands",
       R"("a": "x", "B": "y", "a": "z", "C": "w", "a": "v")",
       {"key [B] meant [b]", "repeat [a]=[v]", "key [C] meant [c]"}},
      {"after the entry's own notices",
       R"("a": "x", "A": "Option", "A": "record_id")",
       {"key [A] meant [a]", "value [A]=[Option] meant [option]", "repeat [A]=[record_id]"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NoticesOf(R"({"questionnaireColumnMaps": {)" + c.entries + "}}"), c.want) << c.name;
  }
  // Only within one object of the map that header cells are looked up in.
  EXPECT_EQ(NoticesOf(R"({"questionnaireColumnMaps": {"a": "x"},
                          "questionnaireColumnMaps": {"a": "y"}})"),
            std::vector<std::string>{});
  EXPECT_EQ(NoticesOf(R"({"csv": {"a": "x", "a": "y"}, "columnMaps": {"a": "x", "a": "y"}})"),
            std::vector<std::string>{});
  // Each once, across objects too.
  EXPECT_EQ(NoticesOf(R"({"questionnaireColumnMaps": {"a": "x", "a": "y"},
                          "questionnaireColumnMaps": {"a": "x", "a": "y"}})"),
            std::vector<std::string>{"repeat [a]=[y]"});
}

// Without questionnaireColumnMaps every export is copied whole: a misspelt
// one stops the run, unless the setting itself is there as well.
TEST(DecodeConfigFile, RejectsAMisspeltColumnMapOnlyWhenTheSettingIsMissing) {
  const auto stop = testing::MisspeltColumnMaps;
  struct Case {
    const char* name;
    std::string json;
    std::string error;  // empty: the document loads, with `notices`
    std::vector<std::string> notices;
  };
  const Case cases[] = {
      {"misspelt",
       R"({"questionaireColumnMaps": {"patient id": "record_id"}})",
       stop("questionaireColumnMaps"),
       {}},
      {"with any value, as decoded",
       R"({"endpoint": "e", "questionnaire\u0043olumnMap": null})",
       stop("questionnaireColumnMap"),
       {}},
      {"the first of several, other notices aside",
       R"({"colour": 1, "QUESTIONNAIRECOLUMNMAP": 2, "questionaireColumnMaps": {}})",
       stop("QUESTIONNAIRECOLUMNMAP"),
       {}},
      {"a type mismatch comes first",
       R"({"questionaireColumnMaps": {}, "daysToKeepFiles": "7"})",
       "cannot load string into ConfigFile.daysToKeepFiles (a 64-bit integer)",
       {}},
      {"the setting given as null",
       R"({"questionaireColumnMaps": {}, "questionnaireColumnMaps": null})",
       "",
       {"near [questionaireColumnMaps] meant [questionnaireColumnMaps]"}},
      {"the setting given earlier, in another case",
       R"({"QuestionnaireColumnMaps": {}, "questionaireColumnMaps": {}})",
       "",
       {"near [questionaireColumnMaps] meant [questionnaireColumnMaps]"}},
      {"near another setting",
       R"({"columnMap": {"a": "b"}})",
       "",
       {"near [columnMap] meant [columnMaps]"}},
      {"three edits away",
       R"({"questionnaireColumns": {"a": "b"}})",
       "",
       {"unknown [questionnaireColumns]"}},
      {"no setting at all", "{}", "", {}},
  };
  for (const Case& c : cases) {
    ConfigFile got;
    EXPECT_EQ(DecodeConfigFile(c.json, &got).text(), c.error) << c.name;
    if (!c.error.empty()) continue;
    std::vector<std::string> notices;
    for (const ConfigNotice& n : got.notices) notices.push_back(Describe(n));
    EXPECT_EQ(notices, c.notices) << c.name;
  }
}

struct StringCase {
  const char* name;
  std::string literal;  // the string as the document writes it, quotes included
  std::string want;
};

const StringCase kStringCases[] = {
    {"plain", R"("abc")", "abc"},
    {"short escapes", R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
    {"unicode escapes of either case", R"("\u0041\u00e9\u00C9\u20AC")",
     "A\xC3\xA9\xC3\x89\xE2\x82\xAC"},
    {"NUL escape", R"("a\u0000b")", "a\0b"s},
    {"surrogate pair", R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
    {"lone high surrogate", R"("\uD83Dx")", "\xEF\xBF\xBDx"},
    {"lone low surrogate", R"("\uDE00")", "\xEF\xBF\xBD"},
    {"high surrogate before a plain escape", R"("\uD83D\u0041")",
     "\xEF\xBF\xBD"
     "A"},
    {"two high surrogates then a low one", R"("\uD83D\uD83D\uDE00")",
     "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
    {"high surrogate before a short escape", R"("\uD83D\n")", "\xEF\xBF\xBD\n"},
    {"valid UTF-8 kept", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\"",
     "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
    {"lone continuation byte", "\"a\x80z\"", "a\xEF\xBF\xBDz"},
    {"truncated sequence, each byte", "\"\xE2\x82z\"", "\xEF\xBF\xBD\xEF\xBF\xBDz"},
    {"truncated at the end", "\"\xC3\"", "\xEF\xBF\xBD"},
    {"overlong form", "\"\xC0\xAF\"", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"overlong three-byte form", "\"\xE0\x9F\xBF\"", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"encoded surrogate", "\"\xED\xA0\x80\"", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"above U+10FFFF", "\"\xF4\x90\x80\x80\"", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"byte 0xFF", "\"\xFF\"", "\xEF\xBF\xBD"},
};

TEST(DecodeConfigFile, ResolvesStringsAndReplacesBadCharacters) {
  for (const StringCase& c : kStringCases) {
    // In a text field, as a map key and as a map value.
    ConfigFile got;
    const std::string json =
        "{\"endpoint\": " + c.literal + ", \"csv\": {" + c.literal + ": " + c.literal + "}}";
    const Error err = DecodeConfigFile(json, &got);
    EXPECT_EQ(err.text(), "") << c.name;
    EXPECT_EQ(got.Endpoint, c.want) << c.name;
    ASSERT_TRUE(got.Csv.has_value()) << c.name;
    EXPECT_EQ(Describe(ConfigFile{.Csv = got.Csv}),
              Describe(ConfigFile{.Csv = TextMap{{c.want, c.want}}}))
        << c.name;
  }
}

struct RejectCase {
  const char* name;
  std::string json;
  std::string want;
};

const RejectCase kRejectCases[] = {
    // The document itself.
    {"array document", "[]", "cannot load array into ConfigFile (an object)"},
    {"string document", R"("x")", "cannot load string into ConfigFile (an object)"},
    {"number document", "7.5", "cannot load number into ConfigFile (an object)"},
    {"bool document", "true", "cannot load bool into ConfigFile (an object)"},

    // Text fields.
    {"number for text", R"({"endpoint": 1})",
     "cannot load number into ConfigFile.endpoint (a text)"},
    {"bool for text", R"({"token": false})", "cannot load bool into ConfigFile.token (a text)"},
    {"object for text", R"({"token": {}})", "cannot load object into ConfigFile.token (a text)"},
    {"field named as declared", R"({"ENDPOINT": ["x"]})",
     "cannot load array into ConfigFile.endpoint (a text)"},

    // The integer field.
    {"fraction", R"({"daysToKeepFiles": 7.5})",
     "cannot load number 7.5 into ConfigFile.daysToKeepFiles (a 64-bit integer)"},
    {"exponent", R"({"daysToKeepFiles": 1e1})",
     "cannot load number 1e1 into ConfigFile.daysToKeepFiles (a 64-bit integer)"},
    {"whole number with fraction", R"({"daysToKeepFiles": 1.0})",
     "cannot load number 1.0 into ConfigFile.daysToKeepFiles (a 64-bit integer)"},
    {"minus zero with exponent", R"({"DAYSTOKEEPFILES": -0E+0})",
     "cannot load number -0E+0 into ConfigFile.daysToKeepFiles (a 64-bit integer)"},
    {"one above the largest", R"({"daysToKeepFiles": 9223372036854775808})",
     "cannot load number 9223372036854775808 into ConfigFile.daysToKeepFiles (a 64-bit integer)"},
    {"one below the smallest", R"({"daysToKeepFiles": -9223372036854775809})",
     "cannot load number -9223372036854775809 into ConfigFile.daysToKeepFiles (a 64-bit "
     "integer)"},
    {"far above the largest", R"({"daysToKeepFiles": 100000000000000000000})",
     "cannot load number 100000000000000000000 into ConfigFile.daysToKeepFiles (a 64-bit "
     "integer)"},
    {"number in a string", R"({"daysToKeepFiles": "7"})",
     "cannot load string into ConfigFile.daysToKeepFiles (a 64-bit integer)"},
    {"bool for integer", R"({"daysToKeepFiles": true})",
     "cannot load bool into ConfigFile.daysToKeepFiles (a 64-bit integer)"},
    {"array for integer", R"({"daysToKeepFiles": [7]})",
     "cannot load array into ConfigFile.daysToKeepFiles (a 64-bit integer)"},

    // Map fields and their values.
    {"string for map", R"({"questionnaireColumnMaps": "a"})",
     "cannot load string into ConfigFile.questionnaireColumnMaps (a map of text to text)"},
    {"array for map", R"({"requestHeaders": []})",
     "cannot load array into ConfigFile.requestHeaders (a map of text to text)"},
    {"number for map", R"({"Database": 0})",
     "cannot load number into ConfigFile.database (a map of text to text)"},
    {"number as entry value", R"({"questionnaireColumnMaps": {"a": 1.5}})",
     "cannot load number into an entry of ConfigFile.questionnaireColumnMaps (a text)"},
    {"bool as entry value", R"({"columnMaps": {"a": "b", "c": true}})",
     "cannot load bool into an entry of ConfigFile.columnMaps (a text)"},
    {"object as entry value", R"({"multiSelectSeparator": {"a": {"b": "c"}}})",
     "cannot load object into an entry of ConfigFile.multiSelectSeparator (a text)"},
    {"array as entry value", R"({"csv": {"a": ["b"]}})",
     "cannot load array into an entry of ConfigFile.csv (a text)"},
    {"unused map checked too", R"({"database": {"port": 5432}})",
     "cannot load number into an entry of ConfigFile.database (a text)"},

    // The first mismatch in document order wins; syntax comes first of all.
    {"first of several mismatches",
     R"({"token": "t", "csv": {"a": "b", "c": false}, "endpoint": 1, "daysToKeepFiles": 1.5})",
     "cannot load bool into an entry of ConfigFile.csv (a text)"},
    {"first mismatch before a later good value", R"({"endpoint": [1], "endpoint": "e"})",
     "cannot load array into ConfigFile.endpoint (a text)"},
    {"integer mismatch before a later one", R"({"daysToKeepFiles": 1.5, "daysToKeepFiles": 2.5})",
     "cannot load number 1.5 into ConfigFile.daysToKeepFiles (a 64-bit integer)"},
    {"syntax error after a mismatch", R"({"endpoint": 1, "token": "x",})",
     "invalid character '}' looking for beginning of object key string"},
    {"byte-order mark before a good document", "\xEF\xBB\xBF{}",
     "invalid character 'ï' looking for beginning of value"},
    {"second object", R"({"endpoint": "a"} {"endpoint": "b"})",
     "invalid character '{' after top-level value"},
};

TEST(DecodeConfigFile, RejectsWithFirstError) {
  for (const RejectCase& c : kRejectCases) {
    ConfigFile got;
    EXPECT_EQ(DecodeConfigFile(c.json, &got).text(), c.want) << c.name;
  }
}

// A FakeEnv whose files are read through MemoryInputFile, so reads can be
// cut into small pieces or made to fail.
class ChunkedEnv : public testing::FakeEnv {
 public:
  ChunkedEnv(size_t max_chunk, size_t fail_at) : max_chunk_(max_chunk), fail_at_(fail_at) {}

  Error OpenInput(const platform::Path& path, platform::DirectoryInput directory,
                  std::unique_ptr<platform::InputFile>* file) override {
    std::unique_ptr<platform::InputFile> inner;
    Error err = FakeEnv::OpenInput(path, directory, &inner);
    if (err.present()) return err;
    *file = std::make_unique<testing::MemoryInputFile>(files[path.dir][path.name], max_chunk_,
                                                       fail_at_);
    return Error();
  }

 private:
  size_t max_chunk_;
  size_t fail_at_;
};

TEST(NewConfigFile, MissingFileEndsTheRunWithTheOpenError) {
  testing::FakeEnv env;
  EXPECT_FATAL(env, NewConfigFile(env, "config.json"),
               "open config.json: no such file or directory");
  EXPECT_EQ(env.out, "");
}

TEST(NewConfigFile, ReadErrorEndsTheRun) {
  ChunkedEnv env(/*max_chunk=*/4, /*fail_at=*/6);
  env.AddFile("", "config.json", R"({"endpoint": "e"})");
  EXPECT_FATAL(env, NewConfigFile(env, "config.json"), "read memory: input/output error");
}

TEST(NewConfigFile, DecodingErrorEndsTheRunWithoutShowingTheToken) {
  struct Case {
    const char* name;
    std::string content;
    std::string fatal;  // the log line's text
  };
  const Case cases[] = {
      {"empty file", "", "unexpected end of JSON input"},
      {"byte-order mark", "\xEF\xBB\xBF{\"token\": \"s3cr3t\"}",
       "invalid character 'ï' looking for beginning of value"},
      {"mismatch beside the token", R"({"token": "s3cr3t", "questionnaireColumnMaps": {"a": 1}})",
       "cannot load number into an entry of ConfigFile.questionnaireColumnMaps (a text)"},
      {"misspelt column map beside the token",
       R"({"token": "s3cr3t", "questionaireColumnMaps": {}})",
       testing::MisspeltColumnMaps("questionaireColumnMaps")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeEnv env;
    env.AddFile("", "config.json", c.content);
    EXPECT_FATAL(env, NewConfigFile(env, "config.json"), c.fatal);
  }
}

TEST(NewConfigFile, LoadsAFileReadInAnySizeOfPiece) {
  // Longer than any one read buffer, so the content arrives in many reads.
  const std::string endpoint(200000, 'e');
  const std::string content = "{\"endpoint\": \"" + endpoint +
                              "\", \"token\": \"t\", \"questionnaireColumnMaps\": {\"a\": \"b\"}}";
  ConfigFile want{
      .Endpoint = endpoint,
      .Token = "t",
      .RequestHeaders = TextMap{{"Authorization", "Bearer t"}, {"Accept", "application/json"}},
      .QuestionnaireColumnMaps = TextMap{{"a", "b"}}};
  for (const size_t chunk : {size_t{1}, size_t{4096}, SIZE_MAX}) {
    ChunkedEnv env(chunk, SIZE_MAX);
    env.AddFile("", "config.json", content);
    ConfigFile config;
    EXPECT_EQ(testing::ExitOf([&] { config = NewConfigFile(env, "config.json"); }), std::nullopt)
        << chunk;
    EXPECT_EQ(Describe(config), Describe(want)) << chunk;
    EXPECT_EQ(env.err, "") << chunk;
  }
}

}  // namespace
}  // namespace trellisk::configparser

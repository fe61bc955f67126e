#include "text/lower_case.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace trellisk::text {
namespace {

struct Case {
  const char* name;
  std::string_view in;
  std::string_view want;
};

constexpr Case kCases[] = {
    {"empty", "", ""},
    {"ASCII letters", "Patient ID, QUESTION_1", "patient id, question_1"},
    {"ASCII non-letters unchanged", "@[`{ 09\t\x7F", "@[`{ 09\t\x7F"},
    {"ASCII control bytes unchanged", std::string_view("A\0B", 3), std::string_view("a\0b", 3)},
    {"Latin-1 capitals", "\xC3\x80\xC3\x96\xC3\x98\xC3\x9E", "\xC3\xA0\xC3\xB6\xC3\xB8\xC3\xBE"},
    {"multiplication sign unchanged", "\xC3\x97", "\xC3\x97"},
    {"sharp s unchanged",
     "STRA\xC3\x9F"
     "E",
     "stra\xC3\x9F"
     "e"},
    {"capital sharp s", "\xE1\xBA\x9E", "\xC3\x9F"},
    {"dotted capital I is a plain i", "\xC4\xB0stanbul", "istanbul"},
    {"capital sigma is always the medial form", "\xCE\xA3\xCE\x9F\xCE\xA3",
     "\xCF\x83\xCE\xBF\xCF\x83"},
    {"final sigma stays", "\xCF\x82", "\xCF\x82"},
    {"Kelvin sign is a plain k", "\xE2\x84\xAA", "k"},
    {"Latin Extended-A alternation", "\xC4\x80\xC4\x81\xC4\xAE\xC5\xB8",
     "\xC4\x81\xC4\x81\xC4\xAF\xC3\xBF"},
    {"grows from 2 to 3 bytes", "\xC8\xBA", "\xE2\xB1\xA5"},
    {"Cyrillic", "\xD0\x81\xD0\x90\xD0\xAF", "\xD1\x91\xD0\xB0\xD1\x8F"},
    {"Georgian Asomtavruli", "\xE1\x82\xA0", "\xE2\xB4\x80"},
    {"Georgian Mtavruli (after 10.0) unchanged", "\xE1\xB2\x90\xE1\xB2\xBF",
     "\xE1\xB2\x90\xE1\xB2\xBF"},
    {"Cherokee capital to small", "\xE1\x8E\xA0", "\xEA\xAD\xB0"},
    {"Cherokee small unchanged", "\xEA\xAD\xB0\xE1\x8F\xB8", "\xEA\xAD\xB0\xE1\x8F\xB8"},
    {"titlecase digraph", "\xC7\x85", "\xC7\x86"},
    {"Greek with prosgegrammeni", "\xE1\xBE\x88\xE1\xBE\xBC", "\xE1\xBE\x80\xE1\xBE\xB3"},
    {"Roman numeral", "\xE2\x85\xA0", "\xE2\x85\xB0"},
    {"circled letter", "\xE2\x92\xB6", "\xE2\x93\x90"},
    {"micro sign unchanged", "\xC2\xB5", "\xC2\xB5"},
    {"Deseret (4 bytes)", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},
    {"Adlam, last mapped character", "\xF0\x9E\xA4\xA1", "\xF0\x9E\xA5\x83"},
    {"U+10FFFF unchanged", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    {"lower case already", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},

    // Invalid bytes stay until a character has changed, then become U+FFFD.
    {"invalid byte, nothing changed", "abc\xFF\xC3\xA9", "abc\xFF\xC3\xA9"},
    {"invalid byte before a changed character", "\xFF\xC3\x89\xFF", "\xFF\xC3\xA9\xEF\xBF\xBD"},
    {"ASCII change counts too",
     "\x80"
     "A\x80",
     "\x80"
     "a\xEF\xBF\xBD"},
    {"each invalid byte replaced", "\xC3\x89\xE2\x80\xC3",
     "\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"truncated before a change stays",
     "\xE2\x80"
     "A",
     "\xE2\x80"
     "a"},
    {"overlong after a change", "A\xC0\xAF", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"encoded surrogate after a change", "A\xED\xA0\x80", "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"above U+10FFFF after a change", "A\xF4\x90\x80\x80",
     "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"real U+FFFD kept",
     "\xEF\xBF\xBD"
     "A\xEF\xBF\xBD",
     "\xEF\xBF\xBD"
     "a\xEF\xBF\xBD"},
    {"unchanged non-ASCII does not count as a change",
     "\xC3\xA9\xFF"
     "b",
     "\xC3\xA9\xFF"
     "b"},
};

TEST(LowerCaseTest, MapsEachCharacter) {
  for (const Case& c : kCases) {
    EXPECT_EQ(LowerCase(c.in), c.want) << c.name;
  }
}

TEST(LowerCaseTest, ReplacesWhatTheOutputHeld) {
  std::string out = "left over from an earlier, much longer call";
  for (const Case& c : kCases) {
    LowerCase(c.in, &out);
    EXPECT_EQ(out, c.want) << c.name;
  }
}

TEST(LowerCaseTest, InputMayViewTheOutput) {
  std::string text = "\xC3\x89T\xC3\x89\xFF";
  LowerCase(text, &text);
  EXPECT_EQ(text, "\xC3\xA9t\xC3\xA9\xEF\xBF\xBD");
  text = "ABC";
  LowerCase(std::string_view(text).substr(1), &text);
  EXPECT_EQ(text, "bc");
}

}  // namespace
}  // namespace trellisk::text

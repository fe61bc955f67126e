/*
 * Feeds small JSON documents to CheckJsonSyntax and compares the resulting error, down to its
 * exact wording, with the one listed for that input. The inputs sit in a table grouped by the
 * place where the grammar breaks: at a value, at a key, after a finished value, or inside a
 * string, number or literal. A single test walks the table, so a new input needs only a new row.
 * Rows share no state, and their order matters only to the reader.
 */
#include "configparser/json_syntax.h"

#include <gtest/gtest.h>

#include <string>

namespace trellisk::configparser {
namespace {

using namespace std::string_literals;

// One row of the table. Rows are brace-initialised by position, and all three fields accept a
// string literal, so swapping two of them would still compile and merely test the wrong thing.
struct SyntaxCase {
  // Printed when an expectation fails. All rows run inside one test, so this label is what leads
  // back to the row, and it should stay distinct.
  const char* name;
  // A std::string rather than a C string, because the input may hold a NUL byte. Such a row needs
  // the s suffix: "\"a\0z\""s keeps all five bytes, while the plain literal would be cut at the
  // NUL to the two bytes "a and then expect the wrong error. Hex escapes take in every hex digit
  // that follows, so a byte like \x01 has to be followed by something such as z, not b.
  std::string content;
  // Compared as a whole, so the quoting of the byte and the context after it both count. It also
  // decides whether an error must be present at all.
  std::string want;  // the error text; empty when the content is accepted
};

const SyntaxCase kSyntaxCases[] = {
    // Accepted content.
    {"empty object", "{}", ""},
    {"null", "null", ""},
    {"white space around", " \t\r\n{ \"a\" : [ 1 , -0.5e+3 , true , false , null ] }\r\n ", ""},
    {"every escape", R"(["\"\\\/\b\f\n\r\t\u00aF\uD800"])", ""},
    {"bare number at the end", "-12.5E-7", ""},
    {"zero", "0", ""},
    {"bytes above 0x7F in a string", "\"\xFF\xC3\xA9\"", ""},
    {"empty key", R"({"":""})", ""},

    // The end comes too early.
    {"empty", "", "unexpected end of JSON input"},
    {"white space only", " \t\r\n", "unexpected end of JSON input"},
    {"open object", "{", "unexpected end of JSON input"},
    {"open array", "[1,", "unexpected end of JSON input"},
    {"key without colon", R"({"a")", "unexpected end of JSON input"},
    {"colon without value", R"({"a":)", "unexpected end of JSON input"},
    {"member without closing brace", R"({"a":1)", "unexpected end of JSON input"},
    {"open string", R"("abc)", "unexpected end of JSON input"},
    {"open escape", R"("\)", "unexpected end of JSON input"},
    {"short unicode escape", R"("\u12)", "unexpected end of JSON input"},
    {"short literal", "tru", "unexpected end of JSON input"},
    {"lone minus", "-", "unexpected end of JSON input"},
    {"decimal point at the end", "1.", "unexpected end of JSON input"},
    {"exponent at the end", "1e", "unexpected end of JSON input"},
    {"exponent sign at the end", "1e+", "unexpected end of JSON input"},

    // Where a value must begin.
    {"byte-order mark", "\xEF\xBB\xBF{}", "invalid character 'ï' looking for beginning of value"},
    {"bare word", R"({"a":yes})", "invalid character 'y' looking for beginning of value"},
    {"capital literal", "TRUE", "invalid character 'T' looking for beginning of value"},
    {"trailing comma in array", "[1,]", "invalid character ']' looking for beginning of value"},
    {"leading comma in array", "[,1]", "invalid character ',' looking for beginning of value"},
    {"plus sign", "+1", "invalid character '+' looking for beginning of value"},
    {"leading decimal point", "[.5]", "invalid character '.' looking for beginning of value"},
    {"comment", "/* c */ {}", "invalid character '/' looking for beginning of value"},
    {"single-quoted string", "'a'", R"(invalid character '\'' looking for beginning of value)"},
    {"backslash", R"(\)", R"(invalid character '\' looking for beginning of value)"},

    // Where a key must begin.
    {"trailing comma in object", R"({"a":1,})",
     "invalid character '}' looking for beginning of object key string"},
    {"comma first in object", "{,}",
     "invalid character ',' looking for beginning of object key string"},
    {"key without quotes", "{a:1}",
     "invalid character 'a' looking for beginning of object key string"},
    {"key in single quotes", "{'a':1}",
     R"(invalid character '\'' looking for beginning of object key string)"},
    {"number as key", R"({"a":1, 2:3})",
     "invalid character '2' looking for beginning of object key string"},

    // After a key, after a member, after an element.
    {"no colon", R"({"a" 1})", "invalid character '1' after object key"},
    {"key without value", R"({"a"})", "invalid character '}' after object key"},
    {"equals sign for colon", R"({"a"=1})", "invalid character '=' after object key"},
    {"missing comma between members", R"({"a":1 "b":2})",
     R"(invalid character '"' after object key:value pair)"},
    {"object closed by bracket", R"({"a":1])", "invalid character ']' after object key:value pair"},
    {"leading zero in object", R"({"a":01})", "invalid character '1' after object key:value pair"},
    {"missing comma between elements", "[1 2]", "invalid character '2' after array element"},
    {"array closed by brace", "[1}", "invalid character '}' after array element"},
    {"leading zero in array", "[-01]", "invalid character '1' after array element"},
    {"colon in array", "[1:2]", "invalid character ':' after array element"},

    // After the document.
    {"second object", "{} {}", "invalid character '{' after top-level value"},
    {"leading zero", "01", "invalid character '1' after top-level value"},
    {"literal with tail", "truex", "invalid character 'x' after top-level value"},
    {"closing bracket too many", "[]]", "invalid character ']' after top-level value"},
    {"number with second point", "1.5.2", "invalid character '.' after top-level value"},

    // Inside strings.
    {"raw control byte in string", "\"a\x01z\"", R"(invalid character '\x01' in string literal)"},
    {"raw NUL in string", "\"a\0z\""s, R"(invalid character '\x00' in string literal)"},
    {"raw line feed in string", "\"a\nz\"", R"(invalid character '\n' in string literal)"},
    {"raw tab in key", "{\"a\tb\":1}", R"(invalid character '\t' in string literal)"},
    {"unknown escape", R"("\x41")", "invalid character 'x' in string escape code"},
    {"escaped single quote", R"("\'")", R"(invalid character '\'' in string escape code)"},
    {"capital U escape", R"("\U0041")", "invalid character 'U' in string escape code"},
    {"non-ASCII after backslash", "\"\\\xC3\xA9\"", "invalid character 'Ã' in string escape code"},
    {"non-hex digit in unicode escape", R"("\u12G4")",
     R"(invalid character 'G' in \u hexadecimal character escape)"},
    {"quote in unicode escape", R"("\u12")",
     R"(invalid character '"' in \u hexadecimal character escape)"},

    // Inside numbers.
    {"minus before letter", "-a", "invalid character 'a' in numeric literal"},
    {"double minus", "[--1]", "invalid character '-' in numeric literal"},
    {"minus before point", "-.5", "invalid character '.' in numeric literal"},
    {"point before letter", "1.a", "invalid character 'a' after decimal point in numeric literal"},
    {"point before exponent", "1.e5",
     "invalid character 'e' after decimal point in numeric literal"},
    {"point before bracket", "[1.]",
     "invalid character ']' after decimal point in numeric literal"},
    {"exponent before letter", "1ea", "invalid character 'a' in exponent of numeric literal"},
    {"exponent sign before letter", "1E+x", "invalid character 'x' in exponent of numeric literal"},
    {"exponent with two signs", "1e-+2", "invalid character '+' in exponent of numeric literal"},

    // Misspelt literals, at the first wrong byte.
    {"true, second letter", "tx", "invalid character 'x' in literal true (expecting 'r')"},
    {"true, third letter", "[trUe]", "invalid character 'U' in literal true (expecting 'u')"},
    {"true, fourth letter", "trua", "invalid character 'a' in literal true (expecting 'e')"},
    {"false, second letter", "fx", "invalid character 'x' in literal false (expecting 'a')"},
    {"false, third letter", "fax", "invalid character 'x' in literal false (expecting 'l')"},
    {"false, fourth letter", "falx", "invalid character 'x' in literal false (expecting 's')"},
    {"false, fifth letter", "falsy", "invalid character 'y' in literal false (expecting 'e')"},
    {"null, second letter", "nil", "invalid character 'i' in literal null (expecting 'u')"},
    {"null, third letter", "nux", "invalid character 'x' in literal null (expecting 'l')"},
    {"null, fourth letter", R"({"a":nulL})",
     "invalid character 'L' in literal null (expecting 'l')"},

    // How the offending byte shows.
    {"double quote", R"({}")", R"(invalid character '"' after top-level value)"},
    {"carriage return in literal", "t\r",
     R"(invalid character '\r' in literal true (expecting 'r'))"},
    {"delete", "{}\x7F", R"(invalid character '\x7f' after top-level value)"},
    {"C1 control", "{}\x85", R"(invalid character '\x85' after top-level value)"},
    {"no-break space", "{}\xA0", R"(invalid character '\xa0' after top-level value)"},
    {"soft hyphen", "{}\xAD", R"(invalid character '\xad' after top-level value)"},
    {"Latin-1 letter", "{}\xE9", "invalid character 'é' after top-level value"},
    {"highest byte", "\xFF", "invalid character 'ÿ' looking for beginning of value"},
    {"first byte of a UTF-8 letter", "{}\xC3\xA9", "invalid character 'Ã' after top-level value"},
};

// The expectations are the non-fatal kind, so one failing row does not hide those after it.
TEST(CheckJsonSyntax, ReportsFirstViolationWithItsContext) {
  for (const SyntaxCase& c : kSyntaxCases) {
    const Error err = CheckJsonSyntax(c.content);
    // Accepted content has an empty want, so this line also requires an absent error to give empty
    // text.
    EXPECT_EQ(err.text(), c.want) << c.name;
    // Needed beside the text comparison: for {} an error that was present but had empty text would
    // pass the line above and fail only here.
    EXPECT_EQ(err.present(), !c.want.empty()) << c.name;
  }
}

}  // namespace
}  // namespace trellisk::configparser

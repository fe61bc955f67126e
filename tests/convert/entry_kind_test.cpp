#include "convert/entry_kind.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "support/fake_env.h"
#include "support/memory_files.h"

namespace trellisk::convert {
namespace {

// The start of a zip container: the local file header of its first entry,
// which gives the length of the entry's name (two bytes, little-endian)
// and then the name; its other fields are zero.
std::string ZipStart(const std::string& name, size_t name_length) {
  std::string header("PK\x03\x04", 4);
  header.append(22, '\0');
  header.push_back(static_cast<char>(name_length & 0xFF));
  header.push_back(static_cast<char>(name_length >> 8));
  header.append(2, '\0');
  return header + name;
}

std::string ZipStart(const std::string& name) { return ZipStart(name, name.size()); }

// The first 64 bytes of real files, as hex: a workbook written by openpyxl
// (its first entry docProps/app.xml) and by XlsxWriter ([Content_Types].xml),
// and a zip of one CSV file written by Python's zipfile.
constexpr char kOpenpyxl[] =
    "504b03041400000008004780235e07414d6281000000b100000010000000646f6350726f70732f6170702e786d6c"
    "4d8e3d0b02311044ffca71bdb741c1426240";
constexpr char kXlsxWriter[] =
    "504b030414000000080000003f00615d493a4f0100008f040000130000005b436f6e74656e745f54797065735d2e"
    "786d6cad94cb6ec2301045f7fd8ac8db2a31";
constexpr char kZipOfCsv[] =
    "504b03041400000000004780235ec510972404000000040000000b000000616e73776572732e637376612c620a50"
    "4b010214031400000000004780235ec51097";

std::string FromHex(const char* hex) {
  std::string bytes;
  for (const char* p = hex; p[0] != '\0' && p[1] != '\0'; p += 2) {
    bytes.push_back(static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16)));
  }
  return bytes;
}

TEST(EntryKind, TheFirstBytesTellAFileThatIsNoText) {
  struct Case {
    const char* name;
    std::string start;
    EntryKind kind;
  };
  const Case cases[] = {
      {"an export", "record_id,x\n1,2\n", EntryKind::kExport},
      {"an empty file", "", EntryKind::kExport},
      {"semicolons are text", "a;b\n", EntryKind::kExport},
      {"an openpyxl workbook", FromHex(kOpenpyxl), EntryKind::kWorkbook},
      {"an XlsxWriter workbook", FromHex(kXlsxWriter), EntryKind::kWorkbook},
      {"a zip of CSV files", FromHex(kZipOfCsv), EntryKind::kZipArchive},
      {"an OpenDocument workbook", ZipStart("mimetype") + "application/vnd.oasis",
       EntryKind::kWorkbook},
      {"a workbook that begins with its relations", ZipStart("_rels/.rels"), EntryKind::kWorkbook},
      {"a workbook that begins in xl/", ZipStart("xl/workbook.xml"), EntryKind::kWorkbook},
      {"a document that begins in META-INF/", ZipStart("META-INF/manifest.xml"),
       EntryKind::kWorkbook},
      {"a first entry named like a workbook's but longer", ZipStart("mimetypes"),
       EntryKind::kZipArchive},
      {"a folder name only at the start counts", ZipStart("data/xl/a.csv"), EntryKind::kZipArchive},
      {"a name length with a high byte", ZipStart("mimetype", 256 + 8) + std::string(300, 'x'),
       EntryKind::kZipArchive},
      {"a zip cut short before its first name", std::string("PK\x03\x04\x14\0\x06\0", 8),
       EntryKind::kZipArchive},
      {"PK without the rest is text", "PK,x\n", EntryKind::kExport},
      {"an old binary workbook or Thumbs.db",
       std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0", 11), EntryKind::kOldBinaryWorkbook},
      {"its first four bytes only are text", "\xD0\xCF\x11\xE0,x\n", EntryKind::kExport},
      {"UTF-16, little-endian", std::string("\xFF\xFEr\0e\0c\0", 8), EntryKind::kUtf16},
      {"UTF-16, big-endian", std::string("\xFE\xFF\0r", 4), EntryKind::kUtf16},
      {"UTF-16 without a byte-order mark: binary", std::string("r\0e\0c\0,\0", 8),
       EntryKind::kBinary},
      {"a web page", "<!DOCTYPE html>\n<html>", EntryKind::kWebPage},
      {"a web page in lower case after blanks", "\r\n  <!doctype HTML>", EntryKind::kWebPage},
      {"after the UTF-8 signature", "\xEF\xBB\xBF<html lang=en>", EntryKind::kWebPage},
      {"an XML file", "<?xml version=\"1.0\"?>", EntryKind::kWebPage},
      {"a table a spreadsheet saved as .xls", "<TABLE border=1>", EntryKind::kWebPage},
      {"a cell that starts with <", "<5,x\n", EntryKind::kExport},
      {"a PDF", "%PDF-1.7\n%\xE2\xE3", EntryKind::kBinary},
      {"a PNG image", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), EntryKind::kBinary},
  };
  for (const Case& c : cases) EXPECT_EQ(KindOfStart(c.start), c.kind) << c.name;
}

// Lines ended by a CR alone read as one row of garbage: such a file is
// told by a CR outside quotes and no LF in the whole of it.
TEST(EntryKind, AFileWithoutALineFeedWhoseRecordHoldsACarriageReturnIsNotConverted) {
  const std::string far(2 * kInspectedBytes, 'x');
  struct Case {
    const char* name;
    std::string input;
    EntryKind kind;
  };
  const Case cases[] = {
      {"CR alone between lines", "record_id,x\r1,2\r", EntryKind::kCarriageReturnLines},
      {"CR LF", "record_id,x\r\n1,2\r\n", EntryKind::kExport},
      {"one line without a line end", "record_id,x", EntryKind::kExport},
      {"one line ended by a CR alone, which the reader drops", "record_id,x\r", EntryKind::kExport},
      {"a CR inside quotes only", "record_id,\"a\rb\"", EntryKind::kExport},
      {"after a quoted cell", "a,\"b\"\"\r\",c\rd", EntryKind::kCarriageReturnLines},
      {"a quote inside a cell opens nothing", "a,b\"c\rd", EntryKind::kCarriageReturnLines},
      {"an LF far behind the first bytes", "a\rb" + far + "\n", EntryKind::kExport},
      {"no LF in a file longer than the first bytes", far + "\rb" + far,
       EntryKind::kCarriageReturnLines},
      {"the first bytes are told first", "\xEF\xBB\xBF<html>\r<body>", EntryKind::kWebPage},
  };
  for (const Case& c : cases) {
    for (const size_t chunk : {SIZE_MAX, size_t{7}}) {
      testing::FakeEnv env;
      testing::MemoryInputFile file(c.input, chunk);
      EXPECT_EQ(InspectEntry(env, file), c.kind) << c.name;
      // The file is at its start again, for the conversion.
      char first = 0;
      size_t got = 0;
      EXPECT_FALSE(file.Read(&first, 1, &got).present());
      EXPECT_EQ(got, c.input.empty() ? 0u : 1u) << c.name;
      EXPECT_EQ(first, c.input[0]) << c.name;
    }
  }
}

}  // namespace
}  // namespace trellisk::convert

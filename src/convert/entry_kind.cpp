#include "convert/entry_kind.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "loghelper/fatal.h"
#include "text/utf8.h"

namespace trellisk::convert {
namespace {

// The names a workbook's first zip entry has, whole or as a folder: Excel
// and LibreOffice begin with "[Content_Types].xml", "_rels/.rels" or
// "mimetype" (.ods); scripting libraries may begin with "docProps/app.xml".
constexpr std::string_view kWorkbookEntries[] = {"[Content_Types].xml", "mimetype", "_rels/.rels"};
constexpr std::string_view kWorkbookFolders[] = {"docProps/", "xl/", "META-INF/"};

// The name of a zip container's first entry: its local file header holds
// the name's length at byte 26 (two bytes, little-endian) and the name from
// byte 30. Empty when the start is too short to hold it.
std::string_view FirstZipEntry(std::string_view start) {
  constexpr size_t kNameLength = 26;
  constexpr size_t kName = 30;
  if (start.size() < kName) return {};
  const size_t length = static_cast<unsigned char>(start[kNameLength]) |
                        static_cast<size_t>(static_cast<unsigned char>(start[kNameLength + 1]))
                            << 8;
  const std::string_view name = start.substr(kName, length);
  return name.size() == length ? name : std::string_view();
}

bool IsWorkbookEntry(std::string_view name) {
  return std::find(std::begin(kWorkbookEntries), std::end(kWorkbookEntries), name) !=
             std::end(kWorkbookEntries) ||
         std::any_of(std::begin(kWorkbookFolders), std::end(kWorkbookFolders),
                     [name](std::string_view folder) { return name.starts_with(folder); });
}

// `text` starts with `word`, in any case of ASCII letters.
bool StartsWithIgnoringCase(std::string_view text, std::string_view word) {
  return text.size() >= word.size() &&
         std::equal(word.begin(), word.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

// A web page or XML file: its first bytes, after a UTF-8 signature and ASCII
// blanks, open one of these tags.
bool IsMarkup(std::string_view start) {
  if (start.starts_with(text::kUtf8Signature)) start.remove_prefix(text::kUtf8Signature.size());
  const size_t tag = start.find_first_not_of(" \t\r\n\f\v");
  if (tag == std::string_view::npos) return false;
  start.remove_prefix(tag);
  constexpr std::string_view kTags[] = {"<!DOCTYPE html", "<html", "<?xml", "<table"};
  return std::any_of(std::begin(kTags), std::end(kTags),
                     [start](std::string_view t) { return StartsWithIgnoringCase(start, t); });
}

// Follows the line ends of a file read in pieces: whether it holds an LF,
// and whether a CR stood outside quotes before the first LF, other than one
// that ends the file (the reader drops it). A quote opens
// a quoted cell only as a cell's first byte, blanks before it aside; inside
// one "" is a quote, and a quote before a comma, a CR or the end closes it.
class LineEnds {
 public:
  // Takes the next piece; false once an LF is seen, when nothing more can
  // change the answer.
  bool Take(std::string_view piece);
  // The file ends: its lines end in a CR alone.
  bool CarriageReturnsOnly() const { return !lf_ && cr_outside_quotes_; }

 private:
  void TakeOutsideQuotes(char c);
  void TakeInsideQuotes(char c);

  bool lf_ = false;
  bool cr_outside_quotes_ = false;
  bool cr_last_ = false;  // a CR outside quotes was the last byte taken
  bool in_quotes_ = false;
  bool cell_start_ = true;
  bool quote_pending_ = false;  // a quote inside quotes: closing, or the first of ""
};

bool LineEnds::Take(std::string_view piece) {
  for (const char c : piece) {
    if (c == '\n') {
      lf_ = true;
      return false;
    }
    cr_outside_quotes_ |= cr_last_;
    cr_last_ = false;
    if (in_quotes_) {
      TakeInsideQuotes(c);
    } else {
      TakeOutsideQuotes(c);
    }
  }
  return true;
}

void LineEnds::TakeOutsideQuotes(char c) {
  if (c == '\r') cr_last_ = true;
  if (c == ',' || c == '\r') {
    cell_start_ = true;
  } else if (cell_start_ && c == '"') {
    in_quotes_ = true;
    cell_start_ = false;
  } else if (c != ' ' && c != '\t') {
    cell_start_ = false;
  }
}

void LineEnds::TakeInsideQuotes(char c) {
  if (quote_pending_) {
    quote_pending_ = false;
    if (c == '"') return;  // "" stands for a quote
    if (c == ',' || c == '\r') {
      in_quotes_ = false;
      TakeOutsideQuotes(c);
    }
    return;
  }
  if (c == '"') quote_pending_ = true;
}

// Reads up to `buffer->size()` bytes; returns how many came.
size_t ReadPiece(platform::Env& env, platform::InputFile& file, std::vector<char>* buffer) {
  size_t got = 0;
  while (got < buffer->size()) {
    size_t n = 0;
    loghelper::FatalErr(env, file.Read(buffer->data() + got, buffer->size() - got, &n));
    if (n == 0) break;
    got += n;
  }
  return got;
}

}  // namespace

EntryKind KindOfStart(std::string_view start) {
  if (start.starts_with("PK\x03\x04")) {
    return IsWorkbookEntry(FirstZipEntry(start)) ? EntryKind::kWorkbook : EntryKind::kZipArchive;
  }
  if (start.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return EntryKind::kOldBinaryWorkbook;
  if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF")) return EntryKind::kUtf16;
  if (IsMarkup(start)) return EntryKind::kWebPage;
  if (start.starts_with("%PDF-") || start.find('\0') != std::string_view::npos) {
    return EntryKind::kBinary;
  }
  return EntryKind::kExport;
}

EntryKind InspectEntry(platform::Env& env, platform::InputFile& file) {
  if (file.IsDirectory()) return EntryKind::kFolder;
  std::vector<char> buffer(kInspectedBytes);
  size_t n = ReadPiece(env, file, &buffer);
  // An empty entry (a pipe without a writer among them) is read no further
  // and needs no rewind, which a pipe would refuse.
  if (n == 0) return EntryKind::kExport;
  EntryKind kind = KindOfStart(std::string_view(buffer.data(), n));
  if (kind == EntryKind::kExport) {
    LineEnds ends;
    while (n > 0 && ends.Take(std::string_view(buffer.data(), n))) {
      n = ReadPiece(env, file, &buffer);
    }
    if (ends.CarriageReturnsOnly()) kind = EntryKind::kCarriageReturnLines;
  }
  loghelper::FatalErr(env, file.Rewind());
  return kind;
}

}  // namespace trellisk::convert

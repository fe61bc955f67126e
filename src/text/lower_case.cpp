#include "text/lower_case.h"

namespace trellisk::text {

// Placeholder: ASCII only until the Unicode table lands.
void LowerCase(std::string_view s, std::string* out) {
  out->assign(s);
  for (char& c : *out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

}  // namespace trellisk::text

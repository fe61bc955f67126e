#ifndef TRELLISK_CONFIGPARSER_TEXT_MAP_H_
#define TRELLISK_CONFIGPARSER_TEXT_MAP_H_

#include <string>
#include <unordered_map>

namespace trellisk::configparser {

// A text-to-text map of the configuration. Where a map may be absent it is
// held as std::optional<TextMap>: absent differs from present and empty.
using TextMap = std::unordered_map<std::string, std::string>;

}  // namespace trellisk::configparser

#endif  // TRELLISK_CONFIGPARSER_TEXT_MAP_H_

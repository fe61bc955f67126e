/*
 * Builds a scratch directory on disk for one test and deletes it together with the object. The
 * constructor lays out config.json and the three directories, and the other methods resolve their
 * paths against the same root_. A test fills the tree, runs the program and then looks at what is
 * left.
 */
#include "workspace.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace trellisk::e2e {

namespace fs = std::filesystem;

Workspace::Workspace(const std::string& config_json) {
  std::string pattern = "/tmp/trellisk-ws-XXXXXX";
  // mkdtemp overwrites the six X characters in place, so it needs a writable buffer; afterwards
  // pattern holds the real name.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  fs::create_directory(root_ / "outgoing_questionnaire");
  fs::create_directory(root_ / "outgoing");
  fs::create_directory(root_ / "archive");
  Put("config.json", config_json);
}

Workspace::~Workspace() {
  std::error_code ignored;
  // Read-only directories made by a test must not keep the tree alive.
  for (const auto& entry : fs::recursive_directory_iterator(root_, ignored)) {
    if (entry.is_directory(ignored))
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(root_, ignored);
}

void Workspace::Put(const std::string& relative, const std::string& bytes) const {
  const fs::path path = root_ / relative;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string Workspace::Read(const std::string& relative) const {
  std::ifstream in(root_ / relative, std::ios::binary);
  // The marker keeps a missing file apart from an empty one.
  if (!in) return "<missing " + relative + ">";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Workspace::Exists(const std::string& relative) const {
  std::error_code ignored;
  // symlink_status does not follow links, so a dangling link counts as existing.
  return fs::exists(fs::symlink_status(root_ / relative, ignored));
}

void Workspace::Remove(const std::string& relative) const { fs::remove_all(root_ / relative); }

std::vector<std::string> Workspace::List(const std::string& relative) const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root_ / relative)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace trellisk::e2e

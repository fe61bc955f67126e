#ifndef TRELLISK_TESTS_E2E_WORKSPACE_H_
#define TRELLISK_TESTS_E2E_WORKSPACE_H_

#include <filesystem>
#include <string>
#include <vector>

namespace trellisk::e2e {

// A fresh working directory under /tmp with config.json and the three
// directories the program expects; removed again when the test ends.
class Workspace {
 public:
  explicit Workspace(const std::string& config_json = "{\"questionnaireColumnMaps\": {}}");
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::string dir() const { return root_.string(); }

  // Writes `bytes` to <root>/<relative>, making parent directories.
  void Put(const std::string& relative, const std::string& bytes) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  void Remove(const std::string& relative) const;
  // Entry names of a directory, sorted.
  std::vector<std::string> List(const std::string& relative) const;

 private:
  std::filesystem::path root_;
};

}  // namespace trellisk::e2e

#endif  // TRELLISK_TESTS_E2E_WORKSPACE_H_

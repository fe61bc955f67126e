#include "platform/path_form.h"

namespace trellisk::platform {

PathForm ChoosePathForm(const PathFacts& facts) {
  if (facts.name_last_unit == u'.' || facts.name_last_unit == u' ') {
    return PathForm::kExtendedDirectoryThenName;
  }
  if (facts.full_path_size >= kClassicPathLimit) return PathForm::kExtendedLength;
  return PathForm::kAsComposed;
}

}  // namespace trellisk::platform

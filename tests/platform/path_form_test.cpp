#include "platform/path_form.h"

#include <gtest/gtest.h>

namespace trellisk::platform {
namespace {

TEST(ChoosePathForm, OrdinaryPathsAsComposedTrailingDotsAndLongPathsExtended) {
  struct Case {
    const char* name;
    PathFacts facts;
    PathForm form;
  };
  const Case cases[] = {
      {"an ordinary name", {u'v', 40}, PathForm::kAsComposed},
      {"the directory itself", {0, 40}, PathForm::kAsComposed},
      {"one unit below the limit", {u'v', kClassicPathLimit - 1}, PathForm::kAsComposed},
      {"at the limit", {u'v', kClassicPathLimit}, PathForm::kExtendedLength},
      {"far beyond the limit", {u'v', 5000}, PathForm::kExtendedLength},
      {"the directory itself beyond the limit", {0, 300}, PathForm::kExtendedLength},
      {"no full path to be had", {u'v', 0}, PathForm::kAsComposed},
      {"a name ending in a dot", {u'.', 40}, PathForm::kExtendedDirectoryThenName},
      {"a name ending in a space", {u' ', 40}, PathForm::kExtendedDirectoryThenName},
      {"a trailing dot beyond the limit", {u'.', 5000}, PathForm::kExtendedDirectoryThenName},
      {"a trailing dot without a full path", {u'.', 0}, PathForm::kExtendedDirectoryThenName},
      // Only these two are dropped; other dots and blanks are kept anyway.
      {"a name ending in an ideographic full stop", {u'\u3002', 40}, PathForm::kAsComposed},
      {"a name ending in a no-break space", {u'\u00A0', 40}, PathForm::kAsComposed},
      {"a name ending in a tab", {u'\t', 40}, PathForm::kAsComposed},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChoosePathForm(c.facts), c.form) << c.name;
  }
}

}  // namespace
}  // namespace trellisk::platform

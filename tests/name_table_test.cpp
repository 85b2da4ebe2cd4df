#include "platform/name_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/text.h"

namespace vorlanx {
namespace {

// Names are found in any case, and only names that were added; a lookup
// that is not the one after the last (the table's fast path) finds the
// same.
TEST(NameTableTest, FindsNamesInAnyCaseInAnyOrder) {
  NameTable<int> table;
  table["Demo.Zip"] = 1;
  table["README.TXT"] = 2;
  table["a"] = 3;
  ++table["DEMO.ZIP"];  // the same entry
  EXPECT_EQ(3U, table.Size());
  EXPECT_EQ((std::vector<std::string>{"DEMO.ZIP", "README.TXT", "A"}), table.Keys());

  struct Case {
    const char* name;
    int value;  // 0: not there
  };
  const Case cases[] = {
      {"demo.zip", 2}, {"readme.txt", 2}, {"A", 3}, {"DEMO.ZIP", 2},   {"a", 3},
      {"DEMO.ZI", 0},  {"DEMO.ZIPX", 0},  {"", 0},  {"readme.txt", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int* found = table.Find(c.name);
    if (c.value == 0) {
      EXPECT_EQ(nullptr, found);
    } else {
      ASSERT_NE(nullptr, found);
      EXPECT_EQ(c.value, *found);
    }
  }
}

// A table read in one go, in the order of its keys, as a folder's listing
// is: every name is found, in order, out of order, and after more were
// added than its first slots hold.
TEST(NameTableTest, AssignedTableFindsEveryName) {
  std::vector<std::pair<std::string, int>> entries;
  for (int i = 0; i < 1000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05d.ZIP", i);
    entries.emplace_back(name, i);
  }
  NameTable<int> table;
  table.Assign(entries);
  const auto found = [&](const std::string& name) {
    const int* v = table.Find(name);
    return v != nullptr ? *v : -1;
  };
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(i, found(entries[i].first));
  for (int i = 999; i >= 0; i -= 7) EXPECT_EQ(i, found(UpperCase(entries[i].first)));
  for (int i = 0; i < 1000; i += 2) EXPECT_EQ(-1, found(entries[i].first + "X"));
  table["f01000.zip"] = 1000;
  EXPECT_EQ(1000, found("F01000.ZIP"));
  EXPECT_EQ(0, found("f00000.zip"));
  EXPECT_EQ(1001U, table.Size());
  table.Clear();
  EXPECT_EQ(-1, found("F00000.ZIP"));
}

}  // namespace
}  // namespace vorlanx

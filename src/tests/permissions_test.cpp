// The studio's resolved permission table and the test every call passes.
#include <gtest/gtest.h>

#include <map>

#include "capability.h"
#include "lib/path_scope.h"
#include "lib/permissions.h"

using brivel::shell::CallerInfo;

namespace {

// A caller from the window labelled main on a local page, the only kind of caller that FindGrant
// grants to.
const CallerInfo kMainLocal{"main", true};

}  // namespace

// Each key has the form plugin:<group>|<command>, and the group is the text between the
// seven-character prefix and the first bar, so "plugin:fs|write" counts for "fs"; the expected
// counts add up to 96.
TEST(HostCapability, GrantsExactly96CommandsByGroup) {
  const auto table = brivel::hostCapabilityTable();
  EXPECT_EQ(table.grants.size(), 96u);
  std::map<std::string, int> perGroup;
  for (const auto& [key, grant] : table.grants) {
    ASSERT_TRUE(key.starts_with("plugin:")) << key;
    const auto bar = key.find('|');
    ASSERT_NE(bar, std::string::npos) << key;
    ++perGroup[key.substr(7, bar - 7)];
    EXPECT_EQ(grant.windowPattern, "main") << key;
    EXPECT_TRUE(grant.localPagesOnly) << key;
  }
  const std::map<std::string, int> expected = {{"app", 8},  {"event", 4},     {"image", 5}, {"menu", 22},
                                               {"path", 8}, {"resources", 1}, {"tray", 12}, {"webview", 4},
                                               {"window", 28}, {"dialog", 1}, {"fs", 3}};
  EXPECT_EQ(perGroup, expected);
}

// The three file commands name scope 1 and every other grant names 0, and the table holds that
// single scope with the same two home patterns the path test uses.
TEST(HostCapability, OnlyTheThreeFileCommandsCarryTheHomeScope) {
  const auto table = brivel::hostCapabilityTable();
  for (const auto& [key, grant] : table.grants) {
    const bool file = key == "plugin:fs|open" || key == "plugin:fs|write" || key == "plugin:fs|write_file";
    EXPECT_EQ(grant.scope, file ? 1 : 0) << key;
  }
  ASSERT_EQ(table.scopes.size(), 1u);
  EXPECT_EQ(table.scopes.at(1).allow, (std::vector<std::string>{"$HOME/*", "$HOME/**/*"}));
  EXPECT_TRUE(table.scopes.at(1).deny.empty());
}

class RefusedCommand : public testing::TestWithParam<const char*> {};

// Refused keys are absent from the table and get the fixed refusal text; the cases include a
// trailing space, an upper-case spelling and the empty key, so lookup is exact and case-sensitive.
TEST_P(RefusedCommand, IsNotInTheTable) {
  const auto table = brivel::hostCapabilityTable();
  EXPECT_EQ(brivel::shell::findGrant(table, GetParam(), kMainLocal), nullptr);
  EXPECT_EQ(brivel::shell::refusalMessage(GetParam()), std::string("Command ") + GetParam() + " not allowed by ACL");
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedCommand,
                         testing::Values("plugin:dialog|confirm", "plugin:dialog|message", "plugin:dialog|ask",
                                         "plugin:dialog|open", "plugin:fs|read_file", "plugin:fs|read_dir",
                                         "plugin:fs|read", "plugin:fs|mkdir", "plugin:fs|remove", "plugin:fs|rename",
                                         "plugin:fs|watch", "plugin:fs|exists", "plugin:shell|open",
                                         "plugin:fs|write_file ", "PLUGIN:FS|WRITE_FILE", ""),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // Keys hold ':' and '|', which test names cannot contain, so the cases
                           // are numbered instead.
                           std::string name = "Case" + std::to_string(info.index);
                           return name;
                         });

// Each granted key is refused both to the same window on a non-local page and to a local page in
// another window.
TEST(FindGrant, HoldsForTheMainWindowsLocalPageOnly) {
  const auto table = brivel::hostCapabilityTable();
  for (const char* key : {"plugin:dialog|save", "plugin:fs|write_file", "plugin:app|version", "plugin:window|title"}) {
    EXPECT_NE(brivel::shell::findGrant(table, key, kMainLocal), nullptr) << key;
    EXPECT_EQ(brivel::shell::findGrant(table, key, CallerInfo{"main", false}), nullptr) << key;
    EXPECT_EQ(brivel::shell::findGrant(table, key, CallerInfo{"other", true}), nullptr) << key;
  }
}

// Both refusals quote what the page gave alike: exactly, in UTF-8, on one line.
TEST(RefusalMessage, NamesTheWholeKeyOrPathWithOddBytesEscaped) {
  // Control bytes, DEL and bytes that do not form valid UTF-8 become lowercase \xNN escapes one
  // byte at a time. A backslash is doubled so that literal "\x00" text stays distinct, and
  // well-formed UTF-8 passes unchanged. The NUL cases need explicit lengths to keep the byte.
  const std::pair<std::string, std::string> cases[] = {
      {std::string("plugin:fs|write_file\0x", 22), "plugin:fs|write_file\\x00x"},
      {std::string("\0", 1), "\\x00"},
      {"plugin:dialog|confirm\n", "plugin:dialog|confirm\\x0a"},
      {"/home/u/a\rb\tc.stl", "/home/u/a\\x0db\\x09c.stl"},
      {"plugin:a\\x00|b\x7f", "plugin:a\\\\x00|b\\x7f"},
      {"plugin:fs|pfad-ä", "plugin:fs|pfad-ä"},
      {"/home/u/caf\xC3\xA9/€𝄞.stl", "/home/u/caf\xC3\xA9/€𝄞.stl"},
      // Bytes that are not UTF-8: a Latin-1 letter, a cut sequence, an overlong form, a surrogate,
      // a code point beyond U+10FFFF.
      {"/home/u/caf\xE9/x", "/home/u/caf\\xe9/x"},
      {"a\xE2\x82", "a\\xe2\\x82"},
      {"\xC0\x80", "\\xc0\\x80"},
      {"\xED\xA0\x80", "\\xed\\xa0\\x80"},
      {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
  };
  for (const auto& [given, shown] : cases) {
    EXPECT_EQ(brivel::shell::refusalMessage(given), "Command " + shown + " not allowed by ACL");
    // forbiddenPathMessage escapes exactly as refusalMessage does; only the surrounding text
    // differs.
    EXPECT_EQ(brivel::shell::forbiddenPathMessage(given), "forbidden path: " + shown);
  }
}

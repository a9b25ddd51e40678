// The resolved table of commands the page may call, and the test every call passes.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::shell {

// Path patterns of one scope: "$HOME" stands for the user's home folder, "*" for any run of
// characters within one component and "**" for any number of whole components.
struct PathScopePatterns {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

// One grant of a command key: the window label it holds for, whether only pages served from the
// app's own scheme may use it, and its scope (0 for none).
struct CommandGrant {
  std::string windowPattern;
  bool localPagesOnly = true;
  int scope = 0;
};

struct CommandAccessTable {
  std::map<std::string, CommandGrant, std::less<>> grants;
  std::map<int, PathScopePatterns> scopes;
};

// Who makes a call: the label of the calling window and whether its page is a local page (served
// from the app's own scheme origin).
struct CallerInfo {
  std::string windowLabel;
  bool localPage = false;
};

// "Command <key> not allowed by ACL", with control bytes of the key written as "\xNN" and "\" as "\\".
std::string refusalMessage(std::string_view commandKey);

// The grant that lets the caller run the command, or absent when the call is refused.
const CommandGrant* findGrant(const CommandAccessTable& table, std::string_view commandKey, const CallerInfo& caller);

}  // namespace brivel::shell

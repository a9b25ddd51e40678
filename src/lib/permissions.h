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

// The length of the UTF-8 sequence that starts at `at` (1 to 4), or 0 where the bytes there are
// not UTF-8 (a stray or missing continuation byte, an overlong form, a surrogate, beyond U+10FFFF).
std::size_t utf8SequenceAt(std::string_view text, std::size_t at);

// Page-given text as a message shows it: control bytes and bytes that are not UTF-8 written as
// "\xNN", "\" as "\\", everything else as it is. The result is UTF-8 whatever the input, holds no
// byte that would cut or break a line, and names the input exactly. Every refusal quotes with it.
std::string escapedForMessage(std::string_view text);

// "Command <key> not allowed by ACL", the key as escapedForMessage shows it.
std::string refusalMessage(std::string_view commandKey);

// The grant that lets the caller run the command, or absent when the call is refused.
const CommandGrant* findGrant(const CommandAccessTable& table, std::string_view commandKey, const CallerInfo& caller);

}  // namespace brivel::shell

// The command bridge: every call from the page is tested against the permission table and then
// handed to the command registered under its key. Answers are data: a JSON value or an error text.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "permissions.h"

namespace brivel::shell {

struct CommandCall {
  std::string key;                               // "plugin:<group>|<command>"
  nlohmann::json payload;                        // null when the call has none
  std::optional<std::vector<std::uint8_t>> body; // the raw body of a byte-carrying call
  std::map<std::string, std::string> headers;    // lower-case names

  const std::string* header(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? nullptr : &it->second;
  }
};

struct CommandReply {
  bool ok = true;
  nlohmann::json value;
  std::string error;

  static CommandReply success(nlohmann::json value = nullptr) { return {true, std::move(value), {}}; }
  static CommandReply failure(std::string error) { return {false, nullptr, std::move(error)}; }
};

// Called exactly once, on the main thread.
using Responder = std::function<void(CommandReply)>;

struct CommandInvocation {
  CommandCall call;
  const CommandGrant* grant;
  Responder respond;
};

using CommandHandler = std::function<void(CommandInvocation)>;

class CommandBridge {
 public:
  explicit CommandBridge(const CommandAccessTable& table) : table_(table) {}

  void add(std::string key, CommandHandler handler);
  bool has(std::string_view key) const { return handlers_.contains(std::string(key)); }

  // Refused calls answer "Command <key> not allowed by ACL" and never run. A granted command
  // without a handler answers "command <key> is not available in this host".
  void invoke(const CallerInfo& caller, CommandCall call, Responder respond) const;

 private:
  const CommandAccessTable& table_;
  std::map<std::string, CommandHandler> handlers_;
};

}  // namespace brivel::shell

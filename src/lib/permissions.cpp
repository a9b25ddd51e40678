#include "permissions.h"

namespace brivel::shell {

std::string refusalMessage(std::string_view commandKey) {
  std::string message = "Command ";
  message.append(commandKey);
  message.append(" not allowed by ACL");
  return message;
}

const CommandGrant* findGrant(const CommandAccessTable& table, std::string_view commandKey, const CallerInfo& caller) {
  const auto it = table.grants.find(commandKey);
  if (it == table.grants.end()) return nullptr;
  const CommandGrant& grant = it->second;
  if (grant.windowPattern != caller.windowLabel) return nullptr;
  if (grant.localPagesOnly && !caller.localPage) return nullptr;
  return &grant;
}

}  // namespace brivel::shell

#include "permissions.h"

namespace brivel::shell {

std::string refusalMessage(std::string_view commandKey) {
  std::string message = "Command ";
  // The whole key, however odd: control bytes escaped (a NUL would end the text for C readers) and
  // backslashes doubled, so that the text shows exactly which key was refused.
  static const char* hex = "0123456789abcdef";
  for (char c : commandKey) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      message.append("\\x");
      message.push_back(hex[byte >> 4]);
      message.push_back(hex[byte & 15]);
    } else if (c == '\\') {
      message.append("\\\\");
    } else {
      message.push_back(c);
    }
  }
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

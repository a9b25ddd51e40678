/*
 * Checks a call's key against the permission table for its caller, then runs the handler
 * registered under that key. A refusal, a missing handler or a thrown std::exception each turns
 * into a failure reply.
 */
#include "bridge.h"

#include <exception>

namespace brivel::shell {

// Adding a key that is already present replaces its handler.
void CommandBridge::add(std::string key, CommandHandler handler) { handlers_[std::move(key)] = std::move(handler); }

void CommandBridge::invoke(const CallerInfo& caller, CommandCall call, Responder respond) const {
  // One answer per call, whatever the handler does.
  auto once = std::make_shared<Responder>(std::move(respond));
  // The shared slot is cleared on the first answer, so any later call of reply, or of a copy the
  // handler kept, does nothing.
  Responder reply = [once](CommandReply answer) {
    if (*once) {
      Responder target = std::move(*once);
      *once = nullptr;
      target(std::move(answer));
    }
  };
  const CommandGrant* grant = findGrant(table_, call.key, caller);
  if (!grant) {
    reply(CommandReply::failure(refusalMessage(call.key)));
    return;
  }
  const auto handler = handlers_.find(call.key);
  if (handler == handlers_.end()) {
    reply(CommandReply::failure("command " + escapedForMessage(call.key) + " is not available in this host"));
    return;
  }
  try {
    handler->second(CommandInvocation{std::move(call), grant, reply});
  } catch (const std::exception& error) {
    // If the handler answered before throwing, this failure is dropped by the once guard.
    reply(CommandReply::failure(escapedForMessage(error.what())));
  }
}

}  // namespace brivel::shell

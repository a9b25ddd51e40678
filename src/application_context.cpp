/*
 * Builds the application context and can do so on a thread of its own. buildApplicationContext
 * puts the constant configuration, package info, icon and command table around the given asset
 * table. buildContextOnThread runs a builder on a thread with an 8 MiB stack and joins it before
 * it returns. Both threads share one ContextThread on the caller's stack. A builder that fails
 * ends the process with status 101.
 */
#include "application_context.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "capability.h"
#include "fatal.h"
#include "host_configuration.h"

namespace brivel {

shell::ApplicationContext buildApplicationContext(shell::EmbeddedAssetTable assets) {
  shell::ApplicationContext context;
  context.config = hostConfiguration();
  context.package = packageInfo();
  context.icon = windowIcon();
  context.permissions = hostCapabilityTable();
  context.assets = std::move(assets);
  return context;
}

shell::ApplicationContext applicationContextThread(shell::EmbeddedAssetTable assets) {
  return buildApplicationContext(std::move(assets));
}

namespace {

struct ContextThread {
  shell::EmbeddedAssetTable assets;
  const ContextBuilder* build;
  std::optional<shell::ApplicationContext> context;
};

void* runContextThread(void* data) {
  auto* state = static_cast<ContextThread*>(data);
  pthread_setname_np(pthread_self(), kContextThreadName);
  try {
    // Every exception is caught so none leaves the thread routine. A FatalErrorReported has
    // already been written, so only other errors add a line. In each failing case context stays
    // empty.
    state->context = (*state->build)(std::move(state->assets));
  } catch (const FatalErrorReported&) {
  } catch (const std::exception& error) {
    std::fprintf(stderr, "fatal error in thread '%s': %s\n", kContextThreadName, error.what());
    std::fflush(stderr);
  } catch (...) {
    std::fprintf(stderr, "fatal error in thread '%s'\n", kContextThreadName);
    std::fflush(stderr);
  }
  return nullptr;
}

}  // namespace

shell::ApplicationContext buildContextOnThread(shell::EmbeddedAssetTable assets, ThreadCreator createThread,
                                               const ContextBuilder& build) {
  // The join below keeps this stack state alive for the thread's whole life.
  ContextThread state{std::move(assets), &build, std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextThreadStack);
  pthread_t thread{};
  // The creator is a parameter, so the pthread_create step can be replaced. A nonzero result is an
  // error number, passed to strerror.
  const int created = createThread(&thread, &attributes, runContextThread, &state);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(created) + " (os error " +
          std::to_string(created) + ")");
  }
  pthread_join(thread, nullptr);
  if (!state.context) {
    std::fputs("error: the generated application context failed during creation\n", stderr);
    std::fflush(stderr);
    std::_Exit(kFatalExitStatus);
  }
  return std::move(*state.context);
}

}  // namespace brivel

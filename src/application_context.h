// The application context the shell is built from, and the thread that builds it.
#pragma once

#include <pthread.h>

#include <functional>

#include "lib/context.h"

namespace brivel {

// The compressed web build, generated at build time from every file of dist/.
shell::EmbeddedAssetTable embeddedAssetTable();

// Assembles the context around the given table from the constant configuration and permissions.
shell::ApplicationContext buildApplicationContext(shell::EmbeddedAssetTable assets);

// Body of the context-building thread.
shell::ApplicationContext applicationContextThread(shell::EmbeddedAssetTable assets);

inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
inline constexpr const char* kContextThreadName = "brivel-context";

using ThreadCreator = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
using ContextBuilder = std::function<shell::ApplicationContext(shell::EmbeddedAssetTable)>;

// Builds the context on a thread of its own with an 8 MiB stack and joins it. A thread that cannot
// be created is a fatal error ("unable to create thread with 8MiB stack: …"); a thread that ends in
// a fatal error ends the process at once with status 101 after one more line on standard error.
shell::ApplicationContext buildContextOnThread(shell::EmbeddedAssetTable assets, ThreadCreator createThread,
                                               const ContextBuilder& build);

}  // namespace brivel

/*
 * Starts the desktop host. It registers the fs plugin and then the dialog plugin on a default
 * builder and builds the context from the embedded assets through the hooks. It then builds the
 * application, stopping with a fatal error carrying the builder's message if that fails, lets
 * beforeRun see the application and runs the event loop.
 */
#include "run_application.h"

#include <glib.h>

#include "fatal.h"
#include "lib/builder.h"
#include "lib/dialog_plugin.h"
#include "lib/fs_plugin.h"
#include "process_entry.h"

namespace brivel {

void runApplication() { runApplicationWith(StartupHooks{}); }

void runApplicationWith(const StartupHooks& hooks) {
  shell::Builder builder = shell::Builder::withDefaults();
  builder.plugin(shell::makeFsPlugin());
  builder.plugin(shell::makeDialogPlugin(shell::makeNativeSavePicker(g_get_home_dir())));
  shell::EmbeddedAssetTable assets = embeddedAssetTable();
  shell::ApplicationContext context = buildContextOnThread(std::move(assets), hooks.createThread, hooks.buildContext);
  shell::BuildOutcome built = builder.build(std::move(context));
  if (!built.app) fatal("error while running Brivel: " + built.error);
  recordMainThread();
  if (hooks.beforeRun) hooks.beforeRun(*built.app);
  built.app->run([](shell::RunEvent) {});
}

}  // namespace brivel

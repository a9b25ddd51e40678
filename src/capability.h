// What the studio's page may call: the resolved table of granted commands.
#pragma once

#include "lib/permissions.h"

namespace brivel {

// The window `main`, local pages only: the default sets of the nine core groups, the save dialog,
// and whole-file writing limited to the home folder (scope 1). 96 keys.
shell::CommandAccessTable hostCapabilityTable();

}  // namespace brivel

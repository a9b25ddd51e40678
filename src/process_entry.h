// The program's entry: runtime support around programEntry, and the process's exit status.
#pragma once

#include <functional>

namespace brivel {

// The program's main function: standard streams, the main thread's identity, fatal-error
// reporting, then programEntry. 101 when a fatal error reached it (already reported), else 0.
int processEntry(int argc, char** argv);

// Calls runApplication; nothing else.
void programEntry();

// processEntry around another entry (the end-to-end test host uses it).
int runProcess(const std::function<void()>& entry);

void recordMainThread();
bool onMainThread();

}  // namespace brivel

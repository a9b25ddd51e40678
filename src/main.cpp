/*
 * Passes the arguments to processEntry and returns its exit status.
 */
#include "process_entry.h"

int main(int argc, char** argv) { return brivel::processEntry(argc, argv); }

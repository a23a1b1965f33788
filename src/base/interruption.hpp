#pragma once

// An interrupt (SIGINT, SIGTERM or SIGHUP) asks a run to stop: the check mode stops between
// sentences, writes the lines decided so far and ends with kInterrupted. Only the program's main
// installs the handlers; library code looks at the flag.

// True once an interrupt came.
bool interruptRequested();
// As an interrupt does; for a run driven in-process.
void requestInterrupt();
// Forgets an interrupt, so that the next run in the same process starts afresh.
void clearInterrupt();
// SIGINT, SIGTERM and SIGHUP set the flag and wake interruptWakeDescriptor; a second one ends the
// process at once, as it would without the handlers. One that is ignored stays ignored. False when
// they cannot be installed.
bool installInterruptHandlers();
// Readable once an interrupt came, for a thread that waits for input; -1 before the handlers are
// installed.
int interruptWakeDescriptor();

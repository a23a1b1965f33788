#pragma once

// The statuses the program ends with, for every command. A value may mean one thing to one
// command and another to the next, as the shell's conventions have it: 1 is "not everything holds".
enum ExitStatus : int {
    kAllHold = 0,        // check: every sentence holds; verify: the evidence holds
    kRunEnded = 0,       // the dialogue ended with its verdict or its report
    kHelpShown = 0,      // --help or --version answered
    kSomeDoNotHold = 1,  // check: some sentence does not hold, none failed
    kEvidenceFails = 1,  // verify: a step or an element of the evidence fails
    kConsoleLost = 1,    // the dialogue: not even the report of a fault reached the console
    kNotDecided = 2,     // a sentence or file could not be decided or used
    kUsageError = 2,     // the arguments are wrong
    kInterrupted = 130,  // check: SIGINT, SIGTERM or SIGHUP stopped the run; 130 as a shell
                         // counts SIGINT
};

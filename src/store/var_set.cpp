#include "store/var_set.hpp"

// Every operation of VarSet is inline: the closure computation runs them in its innermost loops.

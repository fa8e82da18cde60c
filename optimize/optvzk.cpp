#include "optimize/optvzk.h"

// The optimizer is not built yet: there is no output code to work on.
void optimize_assembly() {}

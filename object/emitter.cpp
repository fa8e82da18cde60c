#include "object/emitter.h"

// The object writer is not built yet: no object file is written.
void emit_write_object_file(const char *) {}

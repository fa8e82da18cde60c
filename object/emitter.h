// Object file writer.
#pragma once

void emit_write_object_file(const char *path);

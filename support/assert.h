// Internal consistency check.
#pragma once

// Cleared once the optimizer starts: from then on the check names no file and line.
extern int show_assert_lineno;

[[noreturn]] void _assert(const char *expression, const char *file, int line);

#define VRC_ASSERT(e) ((e) ? (void)0 : _assert(#e, __FILE__, __LINE__))

// What the compiler needs of the operating system: process start and file-system paths.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Starts the program at path (never searched for, never through a shell) with the
// arguments and waits for it. Each argument loses one pair of surrounding double quotes,
// as a command-line round trip would take them off. Returns 0 and the exit status (minus the
// signal's number when a signal ended it), or the errno of a failed start. A signal that ends the
// program while it waits (see platform_remove_at_exit) ends the child first and reaps it.
int platform_spawn_wait(const std::string &path, const std::vector<std::string> &args,
                        int *exit_status);

// Keeps blocks below 32 MB in the heap and freed memory in it: a short run that takes and frees
// the same large block over and over would otherwise map and unmap it each time. A no-op where
// the heap is not the C library's.
void platform_keep_heap();

// Fixes the heap's thresholds for one compile: a compile builds a large heap of small records
// and many short-lived tables, and neither giving memory back between functions nor moving
// the threshold for mapped blocks up and down pays for itself then. Returns the bytes of heap
// grown ahead for huge pages; 0 where the heap is not the C library's.
size_t platform_tune_heap();

// Runs fn(arg) on a thread of its own whose stack has room for deeply nested input, which the
// compile walks by recursion (only the pages touched cost memory), and returns its result. Runs
// it on the calling thread, within that thread's stack, where no such thread can be made.
int platform_run_with_large_stack(int (*fn)(void *), void *arg);
// Whether the stack fn runs on has less left than a deep walk's next levels may need; always
// false on other threads.
bool platform_stack_low();

// Directory of the running executable, with a trailing '/'; empty when unknown.
std::string platform_self_dir();

std::string platform_cwd();
// Absolute form of a path relative to the current directory (not resolving links).
std::string platform_absolute_path(const std::string &path);
bool platform_file_exists(const std::string &path);
// Whether the name itself is a regular file: not a link, directory, device or FIFO.
bool platform_is_plain_file(const char *path);
// Removes path only when the name itself is a regular file and not the one standard output or
// standard error goes to: a link, device, FIFO or directory of that name, or a log the run
// writes on, is written through or left alone, never removed.
void platform_remove_file(const std::string &path);
// Empties the regular file path names, itself or through a link; a device, FIFO, directory,
// missing file or the file standard output or standard error goes to (a log the caller appends
// to, named as /dev/stdout) is left as it is. Whether it was emptied.
bool platform_empty_file(const std::string &path);
// Whether path exists and is something other than a regular file.
bool platform_is_special_file(const std::string &path);
// Whether two paths name one file: the same device and inode where both exist; where neither
// does, the same name in the same folder once the links at their ends are followed, so that a
// dangling link counts as the file a write through it would create.
bool platform_same_file(const std::string &a, const std::string &b);

// Creates a new empty regular file named prefix, six characters and suffix, exclusively: never
// an existing name, nor through a link. Returns its name, or empty (errno set).
std::string platform_create_unique_file(const std::string &prefix, const std::string &suffix);
// Removes path when the program ends, by returning, exit() or a signal that ends it (a crash
// among them); one path at a time (copied), nullptr forgets it.
void platform_remove_at_exit(const char *path);
// Removes path when a signal ends the program (a crash among them) if it is empty then, for a
// file whose normal end decides for itself; one path at a time (copied), nullptr forgets it.
void platform_remove_on_signal(const char *path);

// Directory part of path with a trailing separator; "./" when path has none.
size_t pathdir(char *dst, const char *path, size_t size);
std::string pathdir(const std::string &path);
const char *pathfile(const char *path);

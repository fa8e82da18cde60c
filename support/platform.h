// What the compiler needs of the operating system: process start and file-system paths.
#pragma once
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

// Starts the program at path (never searched for, never through a shell) with the
// arguments and waits for it. Each argument loses one pair of surrounding double quotes,
// as a command-line round trip would take them off. Returns 0 and the exit status (minus the
// signal's number when a signal ended it), or the errno of a failed start. A signal that ends the
// program while it waits (see run_file_kind) ends the child first and reaps it.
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
// Drops what an earlier run left under path, for a run that writes it anew: removes the name
// when it is itself a regular file, else empties the regular file it leads to (through a link, or
// where the folder does not let the name go: no write access, a sticky folder), once no other run
// writes it in place (see platform_open_output). A device, FIFO, directory or missing file, a file
// that one of `spared` names too, and the file standard output or error goes to are left as they
// are. Returns 0, or the errno of the open that failed where a file that holds something can be
// neither removed nor emptied.
int platform_drop_file(const char *path, std::initializer_list<const char *> spared = {});
// "standard output" or "standard error" when path leads to the file that one goes to, unless that
// is a character device (a terminal, /dev/null); else nullptr.
const char *platform_standard_stream_of(const std::string &path);
// Whether path exists and is something other than a regular file.
bool platform_is_special_file(const std::string &path);
// Whether two paths name one file: the same device and inode where both exist; where neither
// does, the same name in the same folder once the links at their ends are followed, so that a
// dangling link counts as the file a write through it would create.
bool platform_same_file(const std::string &a, const std::string &b);

// The files a run makes. Each is settled however the program ends before the run settles it
// itself: by exit(), or a signal that ends it (a crash among them). The handlers are installed,
// and the signals they take blocked, before such a file is made, so none exists unknown to them.
enum run_file_kind { intermediate_file, object_file, error_file, run_file_kinds };

// Creates a new empty regular file named prefix, six characters and suffix, exclusively (never
// an existing name, nor through a link), as the run's file of that kind, which an early end
// removes. Returns its name, or empty (errno set).
std::string platform_create_run_file(run_file_kind kind, const std::string &prefix,
                                     const std::string &suffix);
// Opens the output path for writing, or appending, as the run's file of that kind. Where the
// name is a regular file (not standard output's or error's) or nothing yet, the output is
// written under a hidden name in the same folder and renamed into place when the run keeps it,
// so that the name never holds a partial file; a link, device or FIFO is written in place, and
// so is a name in a folder where no hidden file can be made. A regular file written in place is
// written by one run at a time: the run waits for its lock, empties it and holds the lock until
// the file is settled. An early end removes a hidden object, moves a hidden error file that holds
// something into place and removes an empty one; it empties an object written in place (removed
// where the name itself is that file and the folder lets it go) and removes an empty error file
// that the name itself is. Returns the descriptor, or -1 (errno set).
int platform_open_output(run_file_kind kind, const char *path, bool append);
// The same for an output that another program (the preprocessor) writes by the name returned: a
// hidden name beside path, renamed over a regular file when kept or copied into the file a link
// names; where the folder takes no hidden file, path itself, emptied and held as above; a device
// or FIFO, path itself, left to the writer. Empty where path is too long.
std::string platform_prepare_output(run_file_kind kind, const char *path);
// For a run that fails after its file of that kind was kept: drops it as platform_drop_file does,
// but only where path still leads to the file it was settled into; never another's file put
// there since. Returns 0 or the errno.
int platform_drop_kept_file(run_file_kind kind, const char *path);
// The name the run's file of that kind is written under: the hidden name, or the name itself.
const char *platform_run_file_name(run_file_kind kind);
// Settles the run's file of that kind, closed by the caller. Kept, a hidden file is renamed into
// place, or copied into the file under the name: the file a link names, or, where the folder
// refuses the rename (EPERM, EACCES), the regular file the run found under the name when it opened
// the output (never through a link put there since), if it can be written; a copy waits for
// the file's lock, so that copies and writes in place follow one another whole. Not kept, a
// hidden file, or a regular file the name itself is, is removed (that one emptied where the folder
// does not let it go); the file a link names is left as it is. Returns 0, or the errno of the
// rename (of the copy where that failed; the file copied into is emptied then); the hidden file is
// removed. None made: nothing.
int platform_finish_run_file(run_file_kind kind, bool keep);

// Done first: a standard descriptor that is closed is opened on /dev/null, so that no file of the
// run takes its number (a diagnostic would reach the error file twice); and a standard output
// whose reader has gone, and a write past the file-size limit (SIGXFSZ ignored), fail the
// writes instead of ending the program (the preprocessor inherits that). Standard output is
// watched (platform_watch_standard_output).
void platform_prepare_process();
// Keeps the reason of the first write that standard output does not take, whether through the
// stream's buffer or platform_write_whole.
void platform_watch_standard_output();
// Standard output flushed, the errno of the first write it did not take (a full disk or device,
// the file-size limit); 0 when none failed. A reader that has gone (EPIPE) is no failure: nobody
// reads what is lost.
int platform_standard_output_error();
// Writes the bytes to stream's file after what the stream holds buffered, with one write where
// the file takes them whole (a regular file always does): a line so written is whole, or absent,
// whatever signal ends the program. False (errno set) when a write fails.
bool platform_write_whole(std::FILE *stream, const char *data, size_t size);
// The same for a file the bytes are appended to, whole or not at all: where a write fails
// part-way (a full disk, the file-size limit) a regular file is cut back to where it ended.
bool platform_append_whole(std::FILE *stream, const char *data, size_t size);

// Directory part of path with a trailing separator; "./" when path has none.
size_t pathdir(char *dst, const char *path, size_t size);
std::string pathdir(const std::string &path);
const char *pathfile(const char *path);

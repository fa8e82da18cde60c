/* Fails allocations on request, for the out-of-memory sweep; loaded with LD_PRELOAD.

     FAILALLOC_AT=N        the N-th allocation counted from main fails (0 or unset: none does)
     FAILALLOC_MODE=once   only that one fails; "after" (the default): that one and every later
     FAILALLOC_REPORT=path at exit, "allocations failed" is written there as two numbers
     FAILALLOC_TRACE=1     the call stack of each failed allocation goes to standard error
     FAILALLOC_THREADS=0   no thread can be made: pthread_create fails as when its stack cannot be
                           allocated

   Counting starts when main is entered: the program's static initialisers and the loader's own
   allocations come before and are never failed. Every allocation entry of the C library counts
   (operator new reaches malloc or aligned_alloc). At main the library takes itself out of
   LD_PRELOAD, so a program the process starts runs with the allocator it would have anyway. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void *__libc_memalign(size_t alignment, size_t size);

static int armed;
static int once;
static int trace;
static unsigned long fail_at;
static unsigned long counted;
static unsigned long failed;
static const char *report_path;

/* Whether the allocation being made now must fail. */
static int refuse(void) {
  if (!armed) return 0;
  unsigned long n = ++counted;
  if (fail_at == 0 || n < fail_at || (once && n != fail_at)) return 0;
  ++failed;
  if (trace) {
    void *frames[48];
    char text[64];
    int depth = backtrace(frames, 48);
    int length = snprintf(text, sizeof text, "-- allocation %lu fails:\n", n);
    if (write(2, text, (size_t)length) == length) backtrace_symbols_fd(frames, depth, 2);
  }
  return 1;
}

void *malloc(size_t size) {
  if (refuse()) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_malloc(size);
}

void *calloc(size_t count, size_t size) {
  if (refuse()) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_calloc(count, size);
}

/* A realloc to size 0 frees and allocates nothing: not counted. */
void *realloc(void *block, size_t size) {
  if ((block == NULL || size != 0) && refuse()) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_realloc(block, size);
}

void *memalign(size_t alignment, size_t size) {
  if (refuse()) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_memalign(alignment, size);
}

void *aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

void *valloc(size_t size) { return memalign((size_t)sysconf(_SC_PAGESIZE), size); }

void *pvalloc(size_t size) {
  size_t page = (size_t)sysconf(_SC_PAGESIZE);
  return memalign(page, (size + page - 1) / page * page);
}

int posix_memalign(void **result, size_t alignment, size_t size) {
  if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment % sizeof(void *) != 0)
    return EINVAL;
  if (refuse()) return ENOMEM;
  void *block = __libc_memalign(alignment, size);
  if (block == NULL) return ENOMEM;
  *result = block;
  return 0;
}

typedef int create_fn(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
static create_fn *next_create;
static int no_threads;

int pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*start)(void *),
                   void *arg) {
  if (no_threads) return EAGAIN;
  if (next_create == NULL) next_create = (create_fn *)dlsym(RTLD_NEXT, "pthread_create");
  return next_create(thread, attr, start, arg);
}

typedef int main_fn(int, char **, char **);
typedef int start_fn(main_fn *, int, char **, void (*)(void), void (*)(void), void (*)(void),
                     void *);
static main_fn *program_main;

static int armed_main(int argc, char **argv, char **envp) {
  const char *at = getenv("FAILALLOC_AT");
  const char *mode = getenv("FAILALLOC_MODE");
  fail_at = at ? strtoul(at, NULL, 10) : 0;
  once = mode && strcmp(mode, "once") == 0;
  report_path = getenv("FAILALLOC_REPORT");
  const char *threads = getenv("FAILALLOC_THREADS");
  no_threads = threads && strcmp(threads, "0") == 0;
  /* Looked up before counting starts: the lookup may allocate. */
  next_create = (create_fn *)dlsym(RTLD_NEXT, "pthread_create");
  trace = getenv("FAILALLOC_TRACE") != NULL;
  if (trace) {
    /* The first backtrace loads the unwinder, which allocates: before counting starts. */
    void *frame;
    backtrace(&frame, 1);
  }
  unsetenv("LD_PRELOAD");
  armed = 1;
  return program_main(argc, argv, envp);
}

/* The C library's start calls main: taking its place is how counting begins at main. */
int __libc_start_main(main_fn *main, int argc, char **argv, void (*init)(void),
                      void (*fini)(void), void (*rtld_fini)(void), void *stack_end) {
  start_fn *start = (start_fn *)dlsym(RTLD_NEXT, "__libc_start_main");
  program_main = main;
  return start(armed_main, argc, argv, init, fini, rtld_fini, stack_end);
}

/* Runs after the program's own exit handlers and destructors: their allocations are counted. */
__attribute__((destructor)) static void report(void) {
  if (!report_path) return;
  int fd = open(report_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  char text[64];
  int length = snprintf(text, sizeof text, "%lu %lu\n", counted, failed);
  if (length > 0 && write(fd, text, (size_t)length) < 0) length = 0;
  close(fd);
}

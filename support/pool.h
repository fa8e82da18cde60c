// Memory for what the stages make and drop by the hundred thousand; from the general heap it
// would lie scattered among the optimizer's tables and cost a cache miss each to make. Which:
// - record_pool_t: records of one type freed one by one, in any order (output-code records,
//   blocks, block-set edges).
// - arena_t: records of any size freed all together at a reset (the selector's states).
// - spare_arrays_t, and array_pool_t over it: plain arrays, or plain records taken one by one,
//   that a table frees whole and the next table of about its size takes again.
// - spare_vectors_t: vectors whose elements own memory themselves (sets), kept whole so that
//   the next table reuses the elements' own arrays too.
#pragma once
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "support/assert.h"

struct record_pool_t {
  std::size_t align;             // of every record; a power of two
  std::size_t size;              // bytes per record, rounded up to the alignment
  void *free_list = nullptr;     // records given back, each holding the next
  unsigned char *next = nullptr;  // unused room in the newest chunk
  unsigned char *end = nullptr;
  void *chunks = nullptr;        // newest chunk, each starting with the link to the one before
  std::size_t live = 0;          // records taken and not given back
  std::size_t chunk_count = 0;
  std::size_t free_count = 0;    // records on the free list
  std::size_t kept_free = 0;     // free records a trim could not give back

  // Records walked by the hundred thousand align to a cache line, so that the fields a walk
  // reads share one line. A record given back holds the free-list link: the alignment is a
  // power of two that holds a pointer.
  explicit constexpr record_pool_t(std::size_t bytes, std::size_t alignment = alignof(std::max_align_t))
      : align(alignment), size((bytes + alignment - 1) / alignment * alignment) {
    VRC_ASSERT(alignment >= sizeof(void *) && (alignment & (alignment - 1)) == 0);
  }
};

// The pool of a record type, checked when compiled.
template <typename T, std::size_t Align = alignof(std::max_align_t)>
constexpr record_pool_t record_pool_of() {
  static_assert(Align >= sizeof(void *) && (Align & (Align - 1)) == 0, "a power of two that holds the link");
  static_assert(Align >= alignof(T), "records aligned as their type");
  static_assert(sizeof(T) >= sizeof(void *), "a record holds the free-list link");
  return record_pool_t(sizeof(T), Align);
}

// A zeroed record; allocation failure posts message 101. When the last record taken is given
// back (a tree or a list freed whole) the chunks go back to the heap but the newest, which the
// pool fills again: a pool emptied once per function would otherwise ask the heap for a large
// block every time. A pool never needs tearing down.
void *pool_take(record_pool_t &pool);
// Returns a record taken from the same pool; null is ignored.
void pool_give(record_pool_t &pool, void *record);
// Gives the heap back the chunks, but the newest, whose records are all free. A pool whose
// records go back a few at a time (trees freed statement by statement) otherwise keeps its
// largest size to the end. The work is paid for by the records given back since the last trim:
// it runs only when they are many beside the free records it could not return.
void pool_trim(record_pool_t &pool);
// Frees the chunk an emptied pool keeps; a pool that outlives no function call needs it.
void pool_free_kept_chunk(record_pool_t &pool);

// Records of any size up to a chunk, handed out in order and taken back all at once. The
// first chunks stay for the whole compile and are refilled from the first after each reset, so
// a stage that resets per unit of work costs no heap traffic for ordinary units; a reset gives
// back the chunks past them, so that one huge unit does not hold its room to the end.
struct arena_t {
  static constexpr std::size_t kChunk = 64 * 1024;
  static constexpr std::size_t kKeptChunks = 16;
  std::size_t chunk_bytes = kChunk;  // larger for an arena whose room the heap should get back whole
  std::vector<std::unique_ptr<unsigned char[]>> chunks;
  std::size_t chunk = 0;  // the chunk being filled
  std::size_t used = 0;   // bytes handed out of it
};

// Zeroed room for `size` bytes (at most a chunk), aligned to 16.
void *arena_take(arena_t &arena, std::size_t size);
// Takes back everything handed out since the last reset.
void arena_reset(arena_t &arena);

// Arrays that a freed table leaves for the next one: a stage that builds tables of about the same
// size over and over (once per round of every function) would otherwise pay for fresh memory,
// which costs more than the work done in it. At most 16 wait.
template <typename T>
struct spare_arrays_t {
  struct array_t {
    std::unique_ptr<T[]> data;
    std::size_t size = 0;
  };
  std::vector<array_t> spare;
  array_t take(std::size_t n) {
    for (std::size_t i = 0; i < spare.size(); ++i)
      if (spare[i].size >= n) {
        array_t a = std::move(spare[i]);
        spare.erase(spare.begin() + static_cast<long>(i));
        return a;
      }
    return {std::unique_ptr<T[]>(new T[n]), n};
  }
  // Called from destructors: keeping an array only saves time, so one there is no room to note
  // when memory has run out is freed instead.
  void give(array_t a) noexcept {
    if (a.data == nullptr || spare.size() >= 16) return;
    try {
      spare.push_back(std::move(a));
    } catch (const std::bad_alloc &) {
    }
  }
};

// Records taken one by one from spare arrays, which go back when the pool goes: an arena of one
// type whose memory outlives it.
template <typename T>
struct array_pool_t {
  spare_arrays_t<T> &spares;
  std::size_t block;
  std::vector<typename spare_arrays_t<T>::array_t> arrays;
  std::size_t left = 0;
  array_pool_t(spare_arrays_t<T> &s, std::size_t n) : spares(s), block(n) {}
  ~array_pool_t() {
    for (auto &a : arrays) spares.give(std::move(a));
  }
  T *take() {
    if (left == 0) {
      arrays.push_back(spares.take(block));
      left = arrays.back().size;
    }
    return &arrays.back().data[--left];
  }
};

// Vectors that a freed table leaves with their elements, for elements that own arrays themselves:
// the next table fills them again, and no second vector of a hundred thousand elements holds
// them meanwhile. At most 8 wait.
template <typename T>
struct spare_vectors_t {
  std::vector<std::vector<T>> spare;
  // From destructors too, like spare_arrays_t::give: no room to keep a vector frees it.
  void give(std::vector<T> &v) noexcept {
    try {
      if (v.capacity() != 0 && spare.size() < 8) spare.push_back(std::move(v));
    } catch (const std::bad_alloc &) {
    }
    v = std::vector<T>();
  }
  // n elements, as the spare left them: the smallest spare vector that holds them, or else the
  // largest, grown.
  void take(std::vector<T> &v, std::size_t n) {
    std::size_t best = spare.size();
    for (std::size_t i = 0; i < spare.size(); ++i) {
      if (best == spare.size()) {
        best = i;
        continue;
      }
      const std::size_t have = spare[i].size(), kept = spare[best].size();
      if (have >= n ? kept < n || have < kept : kept < n && have > kept) best = i;
    }
    if (best != spare.size()) {
      v = std::move(spare[best]);
      spare.erase(spare.begin() + static_cast<long>(best));
    }
    v.resize(n);
  }
};

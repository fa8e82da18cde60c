// Memory for records made and dropped by the hundred thousand: a record pool (records of one
// size recycled one by one through a free list) and an arena (records of any size dropped all
// at once). From the general heap they would lie scattered among the optimizer's tables and
// cost a cache miss each to make.
#pragma once
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

struct record_pool_t {
  std::size_t align;             // of every record; a power of two
  std::size_t size;              // bytes per record, rounded up to the alignment
  void *free_list = nullptr;     // records given back, each holding the next
  unsigned char *next = nullptr;  // unused room in the newest chunk
  unsigned char *end = nullptr;
  void *chunks = nullptr;        // newest chunk, each starting with the link to the one before
  std::size_t live = 0;          // records taken and not given back

  // Records walked by the hundred thousand align to a cache line, so that the fields a walk
  // reads share one line.
  explicit constexpr record_pool_t(std::size_t bytes, std::size_t alignment = alignof(std::max_align_t))
      : align(alignment), size((bytes + alignment - 1) / alignment * alignment) {}
};

// A zeroed record; allocation failure posts message 101. When the last record taken is given
// back (a tree or a list freed whole) the chunks go back to the heap but the newest, which the
// pool fills again: a pool emptied once per function would otherwise ask the heap for a large
// block every time. A pool never needs tearing down.
void *pool_take(record_pool_t &pool);
// Returns a record taken from the same pool; null is ignored.
void pool_give(record_pool_t &pool, void *record);
// Frees the chunk an emptied pool keeps; a pool that outlives no function call needs it.
void pool_release(record_pool_t &pool);

// Records of any size up to a chunk, handed out in order and taken back all at once. The
// chunks stay for the whole compile and are refilled from the first after each reset, so a
// stage that resets per unit of work costs no heap traffic once its largest unit has been seen.
struct arena_t {
  static constexpr std::size_t kChunk = 64 * 1024;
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

// Records taken one by one from spare arrays, which go back when the pool goes.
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

#include "support/pool.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "support/assert.h"
#include "support/cerror.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {
// Room of an arena that is not handed out is poisoned for the sanitizer: a read through a
// pointer kept past a reset is reported, though the room stays the arena's.
void s_hand_out(void *room, std::size_t size, bool out) {
#if defined(__SANITIZE_ADDRESS__)
  if (out)
    ASAN_UNPOISON_MEMORY_REGION(room, size);
  else
    ASAN_POISON_MEMORY_REGION(room, size);
#else
  (void)room, (void)size, (void)out;
#endif
}

constexpr std::size_t kChunkBytes = 256 * 1024;
// Every pool's chunks are one size, aligned inside: the chunks of the trees and their types,
// given back statement by statement, leave holes that the output records' chunks then fill.
// Chunks of sizes a little apart left most of those holes unused.
constexpr std::size_t kChunkPad = 64;

std::size_t s_room(const record_pool_t &pool) { return pool.size > kChunkBytes ? pool.size : kChunkBytes; }

unsigned char *s_first_record(void *chunk, std::size_t align) {
  const auto at = reinterpret_cast<std::uintptr_t>(chunk) + sizeof(void *);
  return static_cast<unsigned char *>(chunk) + ((at + align - 1) / align * align - reinterpret_cast<std::uintptr_t>(chunk));
}
}  // namespace

void *pool_take(record_pool_t &pool) {
  void *record = pool.free_list;
  if (record != nullptr) {
    std::memcpy(&pool.free_list, record, sizeof(void *));
    --pool.free_count;
  } else {
    if (pool.next == nullptr || static_cast<std::size_t>(pool.end - pool.next) < pool.size) {
      // The chunk link comes first, then the records from the first aligned place.
      const std::size_t pad = pool.align > kChunkPad ? pool.align : kChunkPad;
      auto *chunk = static_cast<unsigned char *>(std::malloc(s_room(pool) + 2 * pad));
      if (chunk == nullptr) post_error(101);
      std::memcpy(chunk, &pool.chunks, sizeof(void *));
      pool.chunks = chunk;
      ++pool.chunk_count;
      pool.next = s_first_record(chunk, pool.align);
      pool.end = pool.next + s_room(pool);
    }
    record = pool.next;
    pool.next += pool.size;
  }
  ++pool.live;
  return std::memset(record, 0, pool.size);
}

void pool_give(record_pool_t &pool, void *record) {
  if (record == nullptr) return;
  if (--pool.live != 0) {
    std::memcpy(record, &pool.free_list, sizeof(void *));
    pool.free_list = record;
    ++pool.free_count;
    return;
  }
  // All but the newest chunk go back; it is filled again from its start.
  void *before;
  std::memcpy(&before, pool.chunks, sizeof(void *));
  while (before != nullptr) {
    void *earlier;
    std::memcpy(&earlier, before, sizeof(void *));
    std::free(before);
    before = earlier;
  }
  std::memset(pool.chunks, 0, sizeof(void *));
  pool.free_list = nullptr;
  pool.next = s_first_record(pool.chunks, pool.align);
  pool.chunk_count = 1;
  pool.free_count = pool.kept_free = 0;
}

void pool_trim(record_pool_t &pool) {
  const std::size_t per_chunk = s_room(pool) / pool.size;
  if (pool.chunk_count < 2 || pool.free_count < 2 * pool.kept_free + per_chunk * (1 + pool.chunk_count / 8))
    return;
  // Trimming only saves memory: without room for its tables the pool stays as it is.
  std::vector<unsigned char *> starts;
  std::vector<std::size_t> free_in;
  try {
    starts.reserve(pool.chunk_count);
    free_in.assign(pool.chunk_count, 0);
  } catch (const std::bad_alloc &) {
    return;
  }
  for (void *c = pool.chunks; c != nullptr;) {
    starts.push_back(static_cast<unsigned char *>(c));
    std::memcpy(&c, c, sizeof(void *));
  }
  unsigned char *const newest = starts.front();
  std::sort(starts.begin(), starts.end());
  auto chunk_of = [&](void *record) {
    return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), static_cast<unsigned char *>(record)) - starts.begin()) - 1;
  };
  for (void *r = pool.free_list; r != nullptr;) {
    ++free_in[chunk_of(r)];
    std::memcpy(&r, r, sizeof(void *));
  }
  auto emptied = [&](std::size_t i) { return starts[i] != newest && free_in[i] == per_chunk; };
  // The free list keeps the records of the chunks that stay, in its order.
  void **tail = &pool.free_list;
  for (void *r = pool.free_list; r != nullptr;) {
    void *next;
    std::memcpy(&next, r, sizeof(void *));
    if (!emptied(chunk_of(r))) {
      std::memcpy(tail, &r, sizeof(void *));
      tail = static_cast<void **>(r);
    } else {
      --pool.free_count;
    }
    r = next;
  }
  *tail = nullptr;
  // The chunk list keeps its order, newest first.
  void **link = &pool.chunks;
  for (void *c = pool.chunks; c != nullptr;) {
    void *before;
    std::memcpy(&before, c, sizeof(void *));
    if (emptied(chunk_of(c))) {
      std::free(c);
      --pool.chunk_count;
    } else {
      std::memcpy(link, &c, sizeof(void *));
      link = static_cast<void **>(c);
    }
    c = before;
  }
  *link = nullptr;
  pool.kept_free = pool.free_count;
}

void pool_free_kept_chunk(record_pool_t &pool) {
  VRC_ASSERT(pool.live == 0);
  std::free(pool.chunks);
  pool.chunks = nullptr;
  pool.free_list = nullptr;
  pool.next = pool.end = nullptr;
  pool.chunk_count = pool.free_count = pool.kept_free = 0;
}

void *arena_take(arena_t &arena, std::size_t size) {
  size = (size + 15) & ~static_cast<std::size_t>(15);
  VRC_ASSERT(size <= arena.chunk_bytes);
  if (arena.chunk < arena.chunks.size() && arena.used + size > arena.chunk_bytes) {
    ++arena.chunk;
    arena.used = 0;
  }
  if (arena.chunk == arena.chunks.size()) {
    arena.chunks.emplace_back(new unsigned char[arena.chunk_bytes]);
    s_hand_out(arena.chunks.back().get(), arena.chunk_bytes, false);
  }
  void *room = arena.chunks[arena.chunk].get() + arena.used;
  arena.used += size;
  s_hand_out(room, size, true);
  return std::memset(room, 0, size);
}

void arena_reset(arena_t &arena) {
  // The kept chunks hold a megabyte, at least one chunk.
  const std::size_t kept = std::max<std::size_t>(1, arena_t::kKeptChunks * arena_t::kChunk / arena.chunk_bytes);
  const std::size_t filled = std::min(arena.chunk + 1, kept);
  if (arena.chunks.size() > kept) arena.chunks.resize(kept);
  for (std::size_t i = 0; i < filled && i < arena.chunks.size(); ++i) s_hand_out(arena.chunks[i].get(), arena.chunk_bytes, false);
  arena.chunk = 0;
  arena.used = 0;
}

#include "support/pool.h"

#include <cstdlib>
#include <cstring>

#include "support/assert.h"
#include "support/cerror.h"

namespace {
constexpr std::size_t kChunkBytes = 256 * 1024;
}  // namespace

void *pool_take(record_pool_t &pool) {
  void *record = pool.free_list;
  if (record != nullptr) {
    std::memcpy(&pool.free_list, record, sizeof(void *));
  } else {
    if (pool.next == nullptr || static_cast<std::size_t>(pool.end - pool.next) < pool.size) {
      // The chunk link takes the room of one alignment.
      const std::size_t bytes = pool.align + (pool.size > kChunkBytes ? pool.size : kChunkBytes);
      auto *chunk = static_cast<unsigned char *>(std::aligned_alloc(pool.align, bytes));
      if (chunk == nullptr) post_error(101);
      std::memcpy(chunk, &pool.chunks, sizeof(void *));
      pool.chunks = chunk;
      pool.next = chunk + pool.align;
      pool.end = chunk + bytes;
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
  pool.next = static_cast<unsigned char *>(pool.chunks) + pool.align;
}

void pool_free_kept_chunk(record_pool_t &pool) {
  VRC_ASSERT(pool.live == 0);
  std::free(pool.chunks);
  pool.chunks = nullptr;
  pool.free_list = nullptr;
  pool.next = pool.end = nullptr;
}

void *arena_take(arena_t &arena, std::size_t size) {
  size = (size + 15) & ~static_cast<std::size_t>(15);
  VRC_ASSERT(size <= arena_t::kChunk);
  if (arena.chunk < arena.chunks.size() && arena.used + size > arena_t::kChunk) {
    ++arena.chunk;
    arena.used = 0;
  }
  if (arena.chunk == arena.chunks.size()) arena.chunks.emplace_back(new unsigned char[arena_t::kChunk]);
  void *room = arena.chunks[arena.chunk].get() + arena.used;
  arena.used += size;
  return std::memset(room, 0, size);
}

void arena_reset(arena_t &arena) {
  arena.chunk = 0;
  arena.used = 0;
}

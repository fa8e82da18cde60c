/*
 * Exercises the support containers against small hand-checked expectations: an open-addressing
 * table, pools of arrays and records, an arena, a chained hash table and a linked list, with some
 * string and float helpers at the end. The tests use the public calls but also look at fields such
 * as count, chunks and free_list, so a change of layout can break them. Memory is filled with a
 * pattern before it goes back, which makes a missing clear visible on reuse. Hash elements and
 * list nodes are reached through untyped pointers, so the element types and key sizes passed at
 * creation must match the casts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/float.h"
#include "support/hash.h"
#include "support/list.h"
#include "support/pool.h"
#include "support/strutil.h"
#include "support/table.h"

namespace {

// The key comes first because the hash tables below are created with a key size of sizeof(int) and
// so look at the leading bytes of an element only.
struct entry { int key; int value; };

// Sends every key to the same slot, so each one after the first has to be placed by collision
// handling.
struct same_home_t {
  size_t operator()(int) const { return 7; }
};
// Multiplying by an odd number keeps different keys different, in contrast to the functor above.
struct own_home_t {
  size_t operator()(int k) const { return static_cast<size_t>(k) * 2654435761u; }
};

// Keys all in one home slot or spread, through growth and clears, the ages going round included.
template <typename Hash>
void check_table() {
  // The first argument is what get returns for an absent key, so -1 must not be among the stored
  // values. The table starts small, and 100 keys make it grow.
  open_table_t<int, int, Hash> table(-1, 4);
  EXPECT_EQ(table.get(3), -1);
  for (int round = 0; round < 3; ++round) {
    // The round is part of the value, so an entry surviving from an earlier round shows up: key 3
    // holds 30, then 31, then 32.
    for (int k = 0; k < 100; ++k) table.put(k, k * 10 + round);
    // A second put of the same key replaces the value, and the count below stays at 100.
    table.put(50, 7);
    EXPECT_EQ(table.count, 100u);
    for (int k = 0; k < 100; ++k) EXPECT_EQ(table.get(k), k == 50 ? 7 : k * 10 + round) << k;
    EXPECT_EQ(table.get(100), -1);
    if (round == 1) table.age = ~0u;  // the next clear makes the ages go round
    table.clear();
    EXPECT_EQ(table.count, 0u);
    for (int k = 0; k < 100; ++k) EXPECT_EQ(table.get(k), -1) << k;
    // One new key must not bring back the old ones, even where it lands among slots that were used
    // before the clear.
    table.put(1000, 1);
    EXPECT_EQ(table.get(1000), 1);
    EXPECT_EQ(table.get(0), -1);
    table.clear();
  }
}

TEST(OpenTable, GetsWhatWasPutAndForgetsEverythingOnAClear) {
  check_table<same_home_t>();
  check_table<own_home_t>();
}

// A pool's records are distinct; its arrays wait for the next pool, which takes them first.
TEST(ArrayPool, HandsOutDistinctRecordsAndLeavesItsArraysToTheNext) {
  spare_arrays_t<int> spares;
  std::vector<int *> taken;
  {
    // The inner block ends the pool's life while spares lives on, which is when the arrays are
    // handed over. The spares must outlive every pool built on them.
    array_pool_t<int> pool(spares, 4);
    for (int i = 0; i < 10; ++i) {
      taken.push_back(pool.take());
      *taken.back() = i;
    }
    for (int i = 0; i < 10; ++i) EXPECT_EQ(*taken[i], i);
  }
  // Ten records at four to an array fill two arrays and half of a third, hence three.
  ASSERT_EQ(spares.spare.size(), 3u);
  array_pool_t<int> again(spares, 4);
  int *first = again.take();
  // The memory was not released, so the old addresses are still valid to compare with. A match
  // shows that a spare array was used and no new one made.
  EXPECT_NE(std::find(taken.begin(), taken.end(), first), taken.end());
  EXPECT_EQ(spares.spare.size(), 2u);
  EXPECT_EQ(spares.take(100).size, 100u);  // none is large enough: a new one
  EXPECT_EQ(spares.spare.size(), 2u);
}

// A record given back is handed out again first, zeroed; records never overlap, across chunks too.
TEST(RecordPool, ReusesGivenRecordsZeroedAndNeverOverlaps) {
  record_pool_t pool(20);
  // The asked size of 20 is rounded up to a multiple of the strictest alignment, so that records
  // laid end to end are all aligned.
  EXPECT_EQ(pool.size % alignof(std::max_align_t), 0u);
  EXPECT_GE(pool.size, 20u);
  std::vector<unsigned char *> taken;
  for (int i = 0; i < 30000; ++i) {
    auto *r = static_cast<unsigned char *>(pool_take(pool));
    EXPECT_TRUE(std::all_of(r, r + 20, [](unsigned char c) { return c == 0; }));
    // The pattern does two jobs: a later record overlapping this one would fail its check for
    // zeros, and a record handed out again without clearing would show it.
    std::memset(r, 0xab, 20);
    taken.push_back(r);
  }
  // A sorted copy is used because the order of taking is still needed for taken[7] below.
  // Neighbours in address order must lie at least 20 bytes apart.
  std::vector<unsigned char *> sorted(taken);
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 1; i < sorted.size(); ++i) EXPECT_GE(sorted[i] - sorted[i - 1], 20);
  pool_give(pool, taken[7]);
  // Giving back null is allowed and does nothing.
  pool_give(pool, nullptr);
  auto *again = static_cast<unsigned char *>(pool_take(pool));
  // This is the same record as taken[7], so giving back everything in taken returns it once and
  // not twice.
  EXPECT_EQ(again, taken[7]);
  EXPECT_TRUE(std::all_of(again, again + 20, [](unsigned char c) { return c == 0; }));
  // The last record back empties the pool down to its newest chunk; it then starts afresh there.
  for (unsigned char *r : taken) pool_give(pool, r);
  EXPECT_EQ(pool.live, 0u);
  ASSERT_NE(pool.chunks, nullptr);
  void *earlier = taken.data();  // anything but null
  // A chunk begins with the pointer to the chunk before it. Reading null there shows that the
  // newest chunk is the only one left; the start value is not null so that the copy must really
  // have written it.
  std::memcpy(&earlier, pool.chunks, sizeof earlier);
  EXPECT_EQ(earlier, nullptr);
  EXPECT_EQ(pool.free_list, nullptr);
  void *kept = pool.chunks;
  auto *fresh = static_cast<unsigned char *>(pool_take(pool));
  EXPECT_TRUE(std::all_of(fresh, fresh + 20, [](unsigned char c) { return c == 0; }));
  EXPECT_EQ(pool.chunks, kept);
  // The new record starts past the link at the head of the kept chunk and within its first 64
  // bytes, so filling has begun again at the front.
  EXPECT_GT(fresh, static_cast<unsigned char *>(kept));
  EXPECT_LT(fresh, static_cast<unsigned char *>(kept) + 64);
  pool_give(pool, fresh);
  // The last chunk stays with the pool even when no record is live, so it takes this separate call
  // to give it up.
  pool_free_kept_chunk(pool);
  EXPECT_EQ(pool.chunks, nullptr);
  EXPECT_EQ(pool.next, nullptr);
}

// A trim gives back the chunks whose records are all free, but the newest, and never a record
// still taken; a few records back are not worth a walk.
TEST(RecordPool, TrimGivesBackOnlyEmptiedChunks) {
  record_pool_t pool(64);
  std::vector<unsigned char *> taken;
  std::vector<std::size_t> chunk_of;
  // The test on chunk_count comes first, so back() is not reached while the vector is still empty.
  // The loop goes on until the tenth chunk is in use and the number of records is a multiple of 7.
  while (pool.chunk_count < 10 || chunk_of.back() < 9 || taken.size() % 7 != 0) {
    taken.push_back(static_cast<unsigned char *>(pool_take(pool)));
    // New records come from the newest chunk while nothing has been given back, so the chunk count
    // at this moment tells where the record lies.
    chunk_of.push_back(pool.chunk_count - 1);
    // The size is read after the push, so record i carries the pattern (i + 1) & 0x7f. The check
    // after the trim relies on that offset.
    std::memset(taken.back(), static_cast<int>(taken.size() & 0x7f), 64);
  }
  const std::size_t per_chunk = static_cast<std::size_t>(std::count(chunk_of.begin(), chunk_of.end(), 0u));
  pool_give(pool, taken[0]);
  pool_trim(pool);
  EXPECT_EQ(pool.chunk_count, 10u);
  // Takes a record and gives it straight back if it is the one returned before. Record 0 is
  // therefore free again, which is why the loop below leaves out index 0: giving it back twice
  // would break the pool.
  pool_give(pool, pool_take(pool) == taken[0] ? taken[0] : nullptr);
  // Chunks 0 to 7 back but one record of chunk 3; 8 and 9 stay taken.
  std::vector<bool> kept(taken.size());
  for (std::size_t i = 0; i < taken.size(); ++i) {
    kept[i] = chunk_of[i] >= 8 || (chunk_of[i] == 3 && i == 3 * per_chunk + 5);
    if (!kept[i] && i != 0) pool_give(pool, taken[i]);
  }
  pool_trim(pool);
  // Chunks 0, 1, 2, 4, 5, 6 and 7 are gone, leaving 3, 8 and 9. Of chunk 3 one record is still
  // taken, so its other per_chunk - 1 records make up the free count.
  EXPECT_EQ(pool.chunk_count, 3u);
  EXPECT_EQ(pool.free_count, per_chunk - 1);
  for (std::size_t i = 0; i < taken.size(); ++i) {
    if (!kept[i]) continue;
    // The last byte of each record still taken must hold its pattern, which shows that the trim
    // neither moved nor wrote over it.
    EXPECT_EQ(taken[i][63], static_cast<unsigned char>((i + 1) & 0x7f)) << i;
  }
  pool_trim(pool);
  EXPECT_EQ(pool.chunk_count, 3u);
  // The free records left are chunk 3's.
  unsigned char *low = taken[3 * per_chunk], *high = taken[4 * per_chunk - 1];
  std::vector<unsigned char *> again;
  // Exactly as many records are taken as are free, so each must come from chunk 3 and no new chunk
  // may appear. Any link to a released chunk left in the free list would lead outside the bounds.
  for (std::size_t n = 0; n < per_chunk - 1; ++n) {
    again.push_back(static_cast<unsigned char *>(pool_take(pool)));
    EXPECT_TRUE(again.back() >= low && again.back() <= high);
  }
  EXPECT_EQ(pool.free_count, 0u);
  EXPECT_EQ(pool.chunk_count, 3u);
  for (unsigned char *r : again) pool_give(pool, r);
  for (std::size_t i = 0; i < taken.size(); ++i)
    if (kept[i]) pool_give(pool, taken[i]);
  EXPECT_EQ(pool.live, 0u);
  pool_free_kept_chunk(pool);
}

// An arena hands out zeroed, aligned room in order, across chunks, and after a reset the same
// room again from the first chunk.
TEST(Arena, HandsOutZeroedRoomAndRefillsAfterAReset) {
  arena_t arena;
  std::vector<unsigned char *> first;
  // The second round repeats the same requests after a reset. The pattern written in the first
  // round makes its check for zeros meaningful.
  for (int round = 0; round < 2; ++round) {
    std::vector<unsigned char *> taken;
    for (std::size_t i = 0; i < 3000; ++i) {
      // Sizes run from 1 to 70 and start over, so most are not multiples of 16 and the arena has
      // to round up.
      const std::size_t size = 1 + i % 70;
      auto *r = static_cast<unsigned char *>(arena_take(arena, size));
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(r) % 16, 0u);
      EXPECT_TRUE(std::all_of(r, r + size, [](unsigned char c) { return c == 0; }));
      std::memset(r, 0xab, size);
      // Only checked when the new room lies higher, since a new chunk may have a lower address
      // than the last. The distance must cover the previous request, whose size is 1 + (i - 1) %
      // 70.
      if (!taken.empty() && r > taken.back()) { EXPECT_GE(r - taken.back(), static_cast<long>(1 + (i - 1) % 70)); }
      taken.push_back(r);
    }
    EXPECT_GT(arena.chunks.size(), 1u);
    if (round == 1) { EXPECT_EQ(taken, first); }
    first = taken;
    arena_reset(arena);
  }
}

// A reset keeps the first chunks only, a megabyte and at least one: a huge unit of work gives its
// room back.
TEST(Arena, AResetGivesBackTheChunksPastTheKeptOnes) {
  // The second case has chunks of two megabytes, more than the kept megabyte, so the rule of at
  // least one chunk decides.
  const struct {
    std::size_t chunk_bytes, kept;
  } cases[] = {{arena_t::kChunk, arena_t::kKeptChunks}, {std::size_t{2} << 20, 1}};
  for (const auto &c : cases) {
    arena_t arena;
    arena.chunk_bytes = c.chunk_bytes;
    // Each request is as large as a chunk and so needs one to itself, which gives three times as
    // many chunks as a reset keeps.
    for (std::size_t i = 0; i < 3 * c.kept; ++i) arena_take(arena, c.chunk_bytes);
    EXPECT_EQ(arena.chunks.size(), 3 * c.kept);
    arena_reset(arena);
    EXPECT_EQ(arena.chunks.size(), c.kept);
    EXPECT_NE(arena_take(arena, c.chunk_bytes), nullptr);
    EXPECT_EQ(arena.chunks.size(), c.kept);
  }
}

#if defined(__SANITIZE_ADDRESS__)
// Room read through a pointer kept past a reset is reported, in the kept chunks too.
TEST(Arena, AReadPastAResetIsReported) {
  arena_t arena;
  // Volatile keeps the compiler from dropping the read whose result is thrown away below; without
  // the read there would be nothing to report.
  auto *r = static_cast<volatile int *>(arena_take(arena, sizeof(int)));
  r[0] = 5;
  arena_reset(arena);
  EXPECT_DEATH(static_cast<void>(r[0]), "use-after-poison");
  // Taking the room again makes it readable, and the 5 written before the reset is gone.
  EXPECT_EQ(*static_cast<int *>(arena_take(arena, sizeof(int))), 0);
}
#endif

// Adding a key that is present does not replace it: both elements stay and count is 2. Deleting
// removes the newest, which uncovers the older one, and returns -1 once none is left.
TEST(Hash, NewestElementOfAKeyIsFoundFirst) {
  hash_t *t = hash_create(sizeof(entry), sizeof(int), 8);
  entry k{7, 0};
  static_cast<entry *>(hash_add(t, &k))->value = 1;
  static_cast<entry *>(hash_add(t, &k))->value = 2;
  EXPECT_EQ(t->count, 2);
  EXPECT_EQ(static_cast<entry *>(hash_find(t, &k))->value, 2);
  EXPECT_EQ(hash_delete(t, &k, nullptr), 0);
  EXPECT_EQ(t->count, 1);
  EXPECT_EQ(static_cast<entry *>(hash_find(t, &k))->value, 1);
  EXPECT_EQ(hash_delete(t, &k, nullptr), 0);
  EXPECT_EQ(hash_delete(t, &k, nullptr), -1);
  EXPECT_EQ(hash_find(t, &k), nullptr);
  hash_free(t, nullptr);
}

// The 99 in the probe is not carried over. Bytes beyond the key start at zero and are for the
// caller to fill.
TEST(Hash, AddCopiesOnlyTheKeyBytes) {
  hash_t *t = hash_create(sizeof(entry), sizeof(int), 4);
  entry k{3, 99};
  auto *e = static_cast<entry *>(hash_add(t, &k));
  EXPECT_EQ(e->key, 3);
  EXPECT_EQ(e->value, 0);
  hash_free(t, nullptr);
}

struct named { const char *name; int n; };
// The key is the address of a string pointer, so it takes one dereference to reach the text. The
// length argument is unused because the string ends itself.
uint32_t by_name_hash(const void *key, int) { return hash_string(*static_cast<const char *const *>(key)); }
// The two sides differ in type: the key is the address of a string pointer, the element a whole
// record. Zero means a match, as with strcmp.
int by_name_compare(const void *key, const void *element, int) {
  return std::strcmp(*static_cast<const char *const *>(key), static_cast<const named *>(element)->name);
}
// A global because the release callback receives only the element. Each test using it must set it
// to zero first.
int released;
void count_release(void *) { ++released; }

TEST(Hash, StringKeyedTableWithKeySizeZero) {
  hash_t *t = hash_create(sizeof(named), 0, 32);
  // With a key size of 0 there are no key bytes to hash or compare, so both callbacks have to be
  // set before the first element is added.
  hash_set_hash(t, by_name_hash);
  hash_set_compare(t, by_name_compare);
  const char *names[] = {"alpha", "beta", "gamma", "delta"};
  for (const char *n : names) {
    auto *e = static_cast<named *>(hash_add(t, &n));
    EXPECT_EQ(e->name, nullptr);  // nothing copied: the caller fills the element
    e->name = n;
  }
  const char *probe = "gamma";
  ASSERT_NE(hash_find(t, &probe), nullptr);
  EXPECT_STREQ(static_cast<named *>(hash_find(t, &probe))->name, "gamma");
  released = 0;
  // The callback runs once for each element, and the emptied table remains usable until hash_free.
  hash_deleteall(t, count_release);
  EXPECT_EQ(released, 4);
  EXPECT_EQ(t->count, 0);
  EXPECT_EQ(hash_find(t, &probe), nullptr);
  hash_free(t, nullptr);
}

TEST(Hash, GrowsWithWhatItHoldsAndKeepsTheNewestOfAKeyFirst) {
  hash_t *t = hash_create(sizeof(entry), sizeof(int), 2);
  // Each of the 100 keys is added ten times, so key 7 holds 7, 107 and so on up to 907. The newest
  // value of key k is thus 900 + k.
  for (int i = 0; i < 1000; ++i) {
    int k = i % 100;
    static_cast<entry *>(hash_add(t, &k))->value = i;
  }
  EXPECT_GE(t->bucket_count, 256u);
  for (int k = 0; k < 100; ++k) EXPECT_EQ(static_cast<entry *>(hash_find(t, &k))->value, 900 + k);
  int k = 7;
  EXPECT_EQ(hash_delete(t, &k, nullptr), 0);
  // The first delete removed 907 and the second removes 807, leaving 707 in front. Growth must
  // therefore have kept the order among equal keys.
  EXPECT_EQ(static_cast<entry *>(hash_find(t, &k))->value, 807);
  EXPECT_EQ(hash_delete(t, &k, nullptr), 0);  // unlinks through the new buckets
  EXPECT_EQ(static_cast<entry *>(hash_find(t, &k))->value, 707);
  EXPECT_EQ(t->count, 998);
  hash_free(t, nullptr);

  // With key size 0 an element is filled only after hash_add returns, growth or not.
  hash_t *n = hash_create(sizeof(named), 0, 1);
  hash_set_hash(n, by_name_hash);
  hash_set_compare(n, by_name_compare);
  // The elements store pointers into these strings, so the array is sized once and must outlive
  // the table.
  std::string names[40];
  for (int i = 0; i < 40; ++i) {
    names[i] = "name" + std::to_string(i);
    const char *name = names[i].c_str();
    static_cast<named *>(hash_add(n, &name))->name = name;
  }
  for (const std::string &name : names) {
    const char *probe = name.c_str();
    ASSERT_NE(hash_find(n, &probe), nullptr) << name;
  }
  hash_free(n, nullptr);
}

// Keys past 65536 different hashes still spread: the chains stay short however many there are.
uint32_t by_value_hash(const void *key, int) { return static_cast<uint32_t>(*static_cast<const int *>(key)); }

TEST(Hash, GrowsPastSixteenBitsOfHash) {
  hash_t *t = hash_create(sizeof(entry), sizeof(int), 1024);
  hash_set_hash(t, by_value_hash);
  constexpr int kKeys = 300000;
  for (int k = 0; k < kKeys; ++k) static_cast<entry *>(hash_add(t, &k))->value = k + 1;
  EXPECT_GT(t->bucket_count, 0x10000u);
  // Asks for at least 75000 buckets for 300000 keys, so a chain holds four elements on average at
  // the most.
  EXPECT_GE(2 * t->bucket_count, static_cast<unsigned>(kKeys) / 2);
  // A stride of 997 samples keys over the whole range, as checking each one would add little.
  for (int k = 0; k < kKeys; k += 997) EXPECT_EQ(static_cast<entry *>(hash_find(t, &k))->value, k + 1);
  const int absent = kKeys;
  EXPECT_EQ(hash_find(t, &absent), nullptr);
  hash_free(t, nullptr);
}

TEST(Hash, NamesHashToThirtyTwoBits) {
  EXPECT_EQ(hash_string(""), 2166136261u);
  EXPECT_NE(hash_string("f12345"), hash_string("f12354"));
  // Names alike in their first and last letters differ in the high half too.
  EXPECT_NE(hash_string("f12345") >> 16, hash_string("f12355") >> 16);
}

TEST(Hash, PjwIsAPlainShiftAndAddOverSignedBytes) {
  // Read as signed, 0xff is -1, so the sum is 1 * 4 - 1 = 3. Unsigned bytes would give 259.
  const unsigned char two[] = {0x01, 0xff};
  EXPECT_EQ(hashpjw(two, 2), 3);
  EXPECT_EQ(hashpjw("", 0), 0);
  EXPECT_EQ(hash_string_pjw("ab"), 'a' * 4 + 'b');
  std::string long_key(40, 'z');  // the sum wraps at 16 bits
  // The expected sum is built in a wider type and cut to 16 bits at the end. That gives the same
  // result as cutting at each step, because higher bits never affect lower ones in a shift and
  // add.
  unsigned h = 0;
  for (char c : long_key) h = h * 4 + static_cast<unsigned>(c);
  EXPECT_EQ(hash_string_pjw(long_key.c_str()), h & 0xffff);
}

TEST(List, AppendInsertAndWalk) {
  list_t *l = list_create(sizeof(int));
  *static_cast<int *>(list_append(l)) = 2;
  *static_cast<int *>(list_append(l)) = 3;
  *static_cast<int *>(list_insert(l)) = 1;
  // At this point the list is 1, 2, 3, so this is the element holding 2. Injecting places the new
  // element after the given one, hence 1, 2, 9, 3.
  int *second = static_cast<int *>(list_next(list_first(l)));
  *static_cast<int *>(list_inject(l, second)) = 9;
  int expect[] = {1, 2, 9, 3}, i = 0;
  for (void *e = list_first(l); e; e = list_next(e)) EXPECT_EQ(*static_cast<int *>(e), expect[i++]);
  EXPECT_EQ(i, 4);
  EXPECT_EQ(l->count, 4);
  int key = 9;
  // The comparison returns zero for a match, and list_find passes the element first and the key
  // second.
  auto eq = [](const void *e, const void *k) { return *static_cast<const int *>(e) - *static_cast<const int *>(k); };
  EXPECT_EQ(list_find(l, &key, eq), list_next(second));
  list_t *other = list_create(sizeof(int));
  EXPECT_EQ(list_inject(l, list_append(other)), nullptr);  // not in this list
  EXPECT_EQ(l->count, 4);
  list_free(other, nullptr);
  list_free(l, nullptr);
}

// Both ends have to be kept right when the only element goes. A stale end would make the append
// that follows link to a removed node.
TEST(List, PopAndDeleteKeepFirstAndLastRight) {
  list_t *l = list_create(sizeof(int));
  list_append(l);
  list_pop(l);
  EXPECT_EQ(l->count, 0);
  EXPECT_EQ(list_first(l), nullptr);
  EXPECT_EQ(list_last(l), nullptr);
  *static_cast<int *>(list_append(l)) = 5;
  EXPECT_EQ(l->count, 1);
  EXPECT_EQ(list_first(l), list_last(l));

  int *b = static_cast<int *>(list_append(l));
  *b = 6;
  // Removing the last of two elements must move the end back to the 5.
  list_delete(l, b);
  EXPECT_EQ(*static_cast<int *>(list_last(l)), 5);
  list_delete(l, list_first(l));
  EXPECT_EQ(l->count, 0);
  EXPECT_EQ(list_first(l), nullptr);
  EXPECT_EQ(list_last(l), nullptr);
  list_pop(l);  // nothing on an empty list
  list_free(l, nullptr);
}

TEST(Strutil, StrcatdynGrowsAcrossBlocks) {
  // Null stands for no string yet, and even an empty addition yields a string that can be read and
  // freed.
  char *s = strcatdyn(nullptr, "");
  EXPECT_STREQ(s, "");
  std::string expect;
  for (int i = 0; i < 60; ++i) {
    // The result must replace the old pointer, since growing may move the text. The 600 characters
    // built here belong to the caller, who releases them with free.
    s = strcatdyn(s, "0123456789");
    expect += "0123456789";
  }
  EXPECT_EQ(std::string(s), expect);
  std::free(s);
}

// The prefix chooses the base: 0x4b0 is 4 * 256 + 11 * 16 = 1200, and the leading zero makes 02260
// octal, 1024 + 128 + 48 = 1200. Text left over after the digits, or no digits at all, is a
// failure, and the value is then not checked.
TEST(Strutil, ParseLongTakesWholeNumbersInAnyBase) {
  struct { const char *text; bool ok; long value; } cases[] = {
      {"1200", true, 1200}, {"0x4b0", true, 1200}, {"02260", true, 1200},
      {"12a", false, 0},    {"", false, 0},        {"-3", true, -3},
  };
  for (const auto &c : cases) {
    long v = 0;
    EXPECT_EQ(parse_long(c.text, &v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  EXPECT_EQ(strip_white_space("  name\t\n"), "name");
}

// 0x3f800000 is the IEEE single-precision pattern of 1.0 and comes back unchanged, so no
// conversion to a number takes place.
TEST(Float, RepresentationIsTheValueWord) { EXPECT_EQ(get_float_representation(0x3f800000u), 0x3f800000u); }

}  // namespace

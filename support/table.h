// An open-addressed map emptied in one step: a slot is in use only while its age is the
// table's, so a clear costs nothing however many entries it forgets. For maps filled and
// forgotten thousands of times, where a node per entry would cost a heap round trip each.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A key's bits spread over the whole word, low bits included, which the table keeps: a multiply
// by the golden ratio moves them up, the shift brings the high ones down. Keys that differ only
// in high bits, or pointers with low bits all clear, still find different homes.
inline std::size_t hash_mix(std::uint64_t key) {
  const std::uint64_t h = key * 0x9e3779b97f4a7c15ull;
  return static_cast<std::size_t>(h ^ (h >> 29));
}

// Hash gives a key's home slot as any number; the table keeps it to its size. Absent is what
// get returns for a key not in the table.
template <typename Key, typename Value, typename Hash>
struct open_table_t {
  struct slot_t {
    Key key;
    Value value;
    unsigned age;
  };
  std::vector<slot_t> slots;
  Value absent;
  unsigned age = 1;
  std::size_t count = 0;

  // `size`, a power of two, is the first number of slots.
  open_table_t(Value absent_value, std::size_t size) : slots(size, slot_t{Key{}, absent_value, 0}), absent(absent_value) {}

  Value get(const Key &key) {
    if (count == 0) return absent;
    const slot_t *slot = find(key);
    return slot->age == age ? slot->value : absent;
  }
  void put(const Key &key, Value value) {
    if (2 * (count + 1) > slots.size()) grow();
    slot_t *slot = find(key);
    if (slot->age != age) ++count;
    *slot = {key, value, age};
  }
  void clear() {
    if (count == 0) return;
    count = 0;
    if (++age == 0) {  // the ages went round: no old slot may pass for a new one
      for (slot_t &slot : slots) slot.age = 0;
      age = 1;
    }
  }

 private:
  // The key's slot, or the free one where it would go; the next put may move every slot.
  slot_t *find(const Key &key) {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = static_cast<std::size_t>(Hash()(key)) & mask;; i = (i + 1) & mask) {
      slot_t &slot = slots[i];
      if (slot.age != age || slot.key == key) return &slot;
    }
  }
  void grow() {
    std::vector<slot_t> old(2 * slots.size(), slot_t{Key{}, absent, 0});
    old.swap(slots);
    const unsigned was = age;
    age = 1;
    count = 0;
    for (const slot_t &slot : old)
      if (slot.age == was) put(slot.key, slot.value);
  }
};

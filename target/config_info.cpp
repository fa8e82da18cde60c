/*
 * Finds a device's configuration bytes by linear search; callers get the shared table itself, so
 * their changes persist.
 */
#include "target/config_info.h"

namespace {

struct config_table_t {
  int processor;
  config_byte_t *bytes;
  unsigned count;
};

#include "target/config_info_tables.inc"

}  // namespace

config_byte_t *get_config_bytes(int n, unsigned *count) {
  for (const config_table_t &t : config_tables) {
    if (t.processor == n) {
      *count = t.count;
      return t.bytes;
    }
  }
  return nullptr;
}

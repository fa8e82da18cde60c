// Configuration-bit tables: the configuration bytes of each target-family device, their
// settings and the named values of each setting.
#pragma once
#include <cstdint>

// One named value of a setting; value holds the setting's bits in their place in the byte.
struct config_value_t {
  const char *name;
  const char *description;
  uint32_t value;
};

// One setting: a contiguous run of bits inside one byte.  values ends with an all-null record.
struct config_setting_t {
  const char *name;
  const char *description;
  uint32_t mask;
  const config_value_t *values;
};

// One configuration byte.  set_mask and value change in place as #pragma config applies;
// settings ends with an all-null record.
struct config_byte_t {
  uint32_t address;
  uint8_t set_mask;
  uint8_t value;
  const config_setting_t *settings;
};

// One setting-equals-value item of a #pragma config, newest first in its list.
struct config_assignment_t {
  config_byte_t *byte;
  const config_setting_t *setting;
  const config_value_t *value;
  config_assignment_t *next;
};

// The table of processor number n with its byte count stored through count, or null (count
// untouched) for a device without one.
config_byte_t *get_config_bytes(int n, unsigned *count);

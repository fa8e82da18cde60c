// Configuration bits of the selected device: table selection, lookups and --help-config.
#pragma once
#include "target/config_info.h"

// The selected device's table: null and 0 until selected, and for a device without one.
extern config_byte_t *config_bytes;
extern unsigned number_of_config_bytes;

void pragma_config_initialize();
void pragma_config_help();
void pragma_config_generate_info();

// The setting named exactly name (case-sensitive) in the selected table, with its byte
// stored through byte; null when there is none.
const config_setting_t *pragma_config_find_setting(const char *name, config_byte_t **byte);
// The first value of setting named exactly name; null when there is none.
const config_value_t *pragma_config_find_value(const config_setting_t *setting, const char *name);

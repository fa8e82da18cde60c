#include "target/pragma_config.h"

#include <cstdio>
#include <cstring>

#include "driver/cmdline.h"
#include "target/kqproc.h"

config_byte_t *config_bytes = nullptr;
unsigned number_of_config_bytes = 0;

void pragma_config_initialize() { config_bytes = get_config_bytes(processor, &number_of_config_bytes); }

void pragma_config_help() {
  // The driver answers --help-config before the compiler is initialized.
  pragma_config_initialize();
  std::printf("Configuration settings available for processor %s\n", getDvsProcName(processor));
  for (unsigned i = 0; i < number_of_config_bytes; ++i) {
    for (const config_setting_t *s = config_bytes[i].settings; s->name; ++s) {
      std::printf("  %s:\n", s->description);
      for (const config_value_t *v = s->values; v->name; ++v) {
        // "%s = %s" padded to 15 columns, never cut.
        int width = static_cast<int>(std::strlen(s->name) + 3 + std::strlen(v->name));
        std::printf("    %s = %s%*s\t%s\n", s->name, v->name, width < 15 ? 15 - width : 0, "",
                    v->description);
      }
      std::printf("\n");
    }
  }
}

// Needs the initializer records of translation; built with that step.
void pragma_config_generate_info() {}

const config_setting_t *pragma_config_find_setting(const char *name, config_byte_t **byte) {
  for (unsigned i = 0; i < number_of_config_bytes; ++i) {
    for (const config_setting_t *s = config_bytes[i].settings; s->description; ++s) {
      if (std::strcmp(s->name, name) == 0) {
        *byte = &config_bytes[i];
        return s;
      }
    }
  }
  return nullptr;
}

const config_value_t *pragma_config_find_value(const config_setting_t *setting, const char *name) {
  for (const config_value_t *v = setting->values; v->name; ++v)
    if (std::strcmp(v->name, name) == 0) return v;
  return nullptr;
}

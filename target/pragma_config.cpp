#include "target/pragma_config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/symtbl.h"
#include "support/assert.h"
#include "support/cerror.h"
#include "support/checked.h"
#include "support/platform.h"
#include "support/state.h"
#include "target/kqproc.h"
#include "translate/trnvzk.h"

config_byte_t *config_bytes = nullptr;
unsigned number_of_config_bytes = 0;

void pragma_config_initialize() {
  // A device without a table leaves the count alone; it must not keep the previous device's.
  number_of_config_bytes = 0;
  config_bytes = get_config_bytes(processor, &number_of_config_bytes);
}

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
        // The empty string printed with a computed width supplies the padding: names of 3 and 2
        // characters make 8 columns, so 7 blanks follow.
        std::printf("    %s = %s%*s\t%s\n", s->name, v->name, width < 15 ? 15 - width : 0, "",
                    v->description);
      }
      std::printf("\n");
    }
  }
}

// Every byte that #pragma config touched becomes an absolute one-byte romdata section.
void pragma_config_generate_info() {
  sym_t *declared = sym_lookup_sym("_configuration", 0);
  // Remembered before the loop enters other sections, so that the end of the function can return
  // to it.
  section_t *romdata = sym_get_current_romdata_scn();
  for (unsigned i = 0; i < number_of_config_bytes; ++i) {
    const config_byte_t &byte = config_bytes[i];
    if (byte.set_mask == 0) continue;
    if (declared != nullptr) {
      // Reported where "_configuration" was declared.
      std::string file = yyfilename;
      int line = yylineno;
      yyfilename = declared->file != nullptr ? declared->file : "";
      yylineno = static_cast<int>(declared->line);
      post_error(1226);
      yyfilename = file;
      yylineno = line;
      // The first touched byte already ends the loop, so a declared "_configuration" gives one
      // error and no configuration sections.
      break;
    }
    char address[32];
    // The address makes each byte's section name distinct: 0x300001 gives ".config_300001_" and
    // then the object file's name.
    std::snprintf(address, sizeof address, "%lx", static_cast<unsigned long>(byte.address));
    std::string name = std::string(".config_") + address + "_" + pathfile(getObjectFileName());
    sym_enter_section(ROMDATA_SECTION, name.c_str(), 0, 0, 0, 1, static_cast<long>(byte.address));
    sym_t *sym = sym_config_symbol();
    VRC_ASSERT(sym != nullptr);
    idata_t *item = checked_new<idata_t>();
    item->type = VALUE_INITIALIZER;
    item->data.value = byte.value;
    sym->data.var.init = item;
    sym_declare_symbol(sym, 1, 0, "");
  }
  VRC_ASSERT(romdata != nullptr);
  sym_enter_section(ROMDATA_SECTION, romdata->name, romdata->attr & SHARE_ATTR,
                    romdata->attr & OVERLAY_ATTR, romdata->attr & ACCESS_ATTR, 0, 0);
}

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

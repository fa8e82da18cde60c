#include "target/pragma_config.h"

// The configuration tables are not built yet: no device has settings.
void pragma_config_initialize() {}
void pragma_config_help() {}
void pragma_config_generate_info() {}

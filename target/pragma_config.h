// Configuration bits of the selected device.
#pragma once

void pragma_config_initialize();
void pragma_config_help();
void pragma_config_generate_info();

// Build mode: every shared module is compiled once per program.
#pragma once

#ifndef VRC_NONEXTENDED
#error "VRC_NONEXTENDED must be defined by the build (0 or 1)"
#endif

constexpr bool vrc_extended_mode = (VRC_NONEXTENDED == 0);

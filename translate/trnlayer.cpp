#include "translate/trnlayer.h"

// Shared basic types: translation makes them when it starts.
type_t *long_double_type = nullptr;
type_t *double_type = nullptr;
type_t *float_type = nullptr;
type_t *long_int_type = nullptr;
type_t *short_long_int_type = nullptr;
type_t *short_int_type = nullptr;
type_t *int_type = nullptr;
type_t *char_type = nullptr;
type_t *unsigned_char_type = nullptr;
type_t *void_type = nullptr;
type_t *default_function_type = nullptr;
type_t *void_function_type = nullptr;

#include "driver/main.h"

int main(int argc, char **argv) { return compiler_main(argc, argv); }

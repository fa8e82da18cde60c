// The driver: one compilation from the command line to the object file.
#pragma once
#include <cstdio>
#include <string>

// The scanner's input (defined by the generated scanner): the preprocessed file, open while
// the stages run.
extern FILE *yyin;

int compiler_main(int argc, char **argv);

int _initialize_compiler(const char *source, const char *error_name, const char *object_name,
                         int processor);
void _uninitialize_compiler();
void signoff();

int nbits_in_type(int code);

// Preprocessor command line for the current options: element 0 is the quoted path.
std::string preprocessor_path(const char *argv0);

// Driver state and services other modules call.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

#include "driver/list.h"

// The file being read: the source name, then whatever each line marker names.
extern std::string yyfilename;
extern int yylineno;
// Files named by line markers that defined nothing; elements are char* (heap copies).
extern list_t *dependent_file_list;
// The scanner's input (defined by the generated scanner): the preprocessed file, open while
// the stages run.
extern FILE *yyin;

int compiler_main(int argc, char **argv);

int _initialize_compiler(const char *source, const char *error_name, const char *object_name,
                         int processor);
void _uninitialize_compiler();
void signoff();

void SetProcessor(int n);
int GetProcessor();

const char *getObjectFileName();
const char *getSourceFilePath();

// Directory part of path with a trailing separator; "./" when path has none.
size_t pathdir(char *dst, const char *path, size_t size);
std::string pathdir(const std::string &path);
const char *pathfile(const char *path);

int nbits_in_type(int code);

// Preprocessor command line for the current options: element 0 is the quoted path.
std::string preprocessor_path(const char *argv0);

// Small string utilities.
#pragma once
#include <string>

// Appends tail to a string grown in 512-byte blocks; string may be null. Free with free().
char *strcatdyn(char *string, const char *tail);

// Copy of s without leading and trailing white space.
std::string strip_white_space(const std::string &s);

// Whole-text conversion as strtol with base 0; false unless every character is used.
bool parse_long(const char *text, long *value);

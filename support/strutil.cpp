/*
 * Grows C strings in whole blocks, trims white space and converts whole texts to numbers; the
 * functions share no state.
 */
#include "support/strutil.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "support/cerror.h"
#include "support/checked.h"

static constexpr size_t block = 512;

char *strcatdyn(char *string, const char *tail) {
  if (!string) {
    string = static_cast<char *>(checked_calloc(block, 1));
  }
  size_t len = std::strlen(string), add = std::strlen(tail);
  // The capacity is worked out from the length, not stored: 511 characters imply 512 bytes, 512
  // imply 1024. A string not grown here would break that.
  size_t capacity = (len / block + 1) * block;
  while (len + add + 1 > capacity) {
    capacity += block;
    char *grown = static_cast<char *>(checked_realloc(string, capacity));
    string = grown;
  }
  std::memcpy(string + len, tail, add + 1);
  return string;
}

std::string strip_white_space(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

bool parse_long(const char *text, long *value) {
  if (!text || !*text) return false;
  char *end = nullptr;
  // strtol reports overflow only through errno, so an older error must be cleared first.
  errno = 0;
  long v = std::strtol(text, &end, 0);
  if (errno != 0 || *end != '\0') return false;
  *value = v;
  return true;
}

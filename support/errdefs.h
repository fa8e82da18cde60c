// The message table: every numbered diagnostic with its text and explanation.
#pragma once

struct message_t {
  int number;
  const char *text;         // printf format
  const char *explanation;  // may be empty
};

constexpr int MESSAGE_TABLE_SZ = 199;
extern const message_t message_table[MESSAGE_TABLE_SZ];

// First row with the number, or null.
const message_t *find_message(int n);

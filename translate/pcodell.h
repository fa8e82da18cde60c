// Low-level trees and statement lists.
#pragma once

struct stmt_t;

void stmtFreeList(stmt_t *list);

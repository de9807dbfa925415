// Printing a principal variation.
#pragma once

#include "search/pools.h"

namespace search {

// Prints a line of path nodes in columns of eight characters, six to a row; after the last
// move the row is filled up with blank columns. An empty line prints nothing.
void PrintPath(const PathMove* head);

}  // namespace search

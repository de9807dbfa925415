// Printing a principal variation.
#pragma once

#include "search/pools.h"

namespace search {

// Prints a line of path nodes in columns of eight characters, six to a row; after the last
// move the row is filled up with blank columns. In coordinate notation the moves are separated
// by one blank on a single line instead, without the capture-search mark and without filling.
// An empty line prints nothing.
void PrintPath(const PathMove* head);

}  // namespace search

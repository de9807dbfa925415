#include "search/ordering.h"

#include <cstring>

namespace search {

uint16_t historyTable[2][board::SquareLimit][board::SquareLimit];

void ClearHistory() { std::memset(historyTable, 0, sizeof historyTable); }

}  // namespace search

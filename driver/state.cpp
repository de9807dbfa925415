#include "driver/state.h"

namespace driver {

Game game;
Policy policy;

}  // namespace driver

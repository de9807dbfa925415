// Edit mode: the interface sets up a position piece by piece, ending with a line ".".
#pragma once

namespace driver {

void EditMode();

}  // namespace driver

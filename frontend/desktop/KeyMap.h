// Keys of the host keyboard as the virtual-key codes of the simulated PC.
#pragma once

#include <cstdint>

namespace frontend {

// The virtual-key code of an SDL key code, or 0 for a key the PC does not have.
unsigned VirtualKeyOf(std::int32_t sdlKey);

} // namespace frontend

// Little-endian fields inside byte buffers, as the x86 layouts of the platform store them:
// the machine's readers and writers under the window layer's name.
#pragma once

#include "platform/machine/ByteOrder.h"

namespace win32 {

using machine::GetLe16;
using machine::GetLe32;
using machine::PutLe16;
using machine::PutLe32;

} // namespace win32

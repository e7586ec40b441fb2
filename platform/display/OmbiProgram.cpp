#include "platform/display/OmbiProgram.h"

namespace display {

// Filled in once the application object exists: runs one process of Ombi and names its
// main window.
Program OmbiProgram() {
    return {};
}

} // namespace display

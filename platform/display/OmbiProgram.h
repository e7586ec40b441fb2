// The program that scenarios and the desktop start: Ombi itself.
#pragma once

#include "platform/display/ScenarioRunner.h"

namespace display {
Program OmbiProgram();
}

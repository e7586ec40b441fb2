// The program that scenarios and the desktop start: Ombi itself.
#pragma once

#include "frontend/scenario/ScenarioRunner.h"

namespace frontend {
Program OmbiProgram();
}

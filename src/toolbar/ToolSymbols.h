#pragma once

#include "model/Tool.h"
#include "shared/Icons.h"

#include <QString>

namespace markora {

icons::Symbol symbolFor(Tool tool);

// The tool's name as the toolbar shows it: its raw value with an upper-case first letter
// ("Laser Pointer" and "Numbered Steps" for the laser and the counter).
QString displayName(Tool tool);

} // namespace markora

// Opening the display type the picture is made for.
#pragma once

#include "display_choice.h"

namespace zi {

using zutool::OpenDisplay;
using zutool::OpenedDisplay;

} // namespace zi

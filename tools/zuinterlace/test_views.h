// The built-in numbered test views.
#pragma once

#include "image_io.h"

namespace zi {

// View index (from 0) of count: a flat colour of its own, hues going round
// the colour wheel with the index, with the view's number (index + 1) large
// in the middle, dark on light colours and light on dark ones.
zutool::Picture MakeTestView(unsigned index, unsigned count, unsigned width, unsigned height);

} // namespace zi

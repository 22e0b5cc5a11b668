// The built-in test views.
#pragma once

#include "image_io.h"
#include "options.h"

namespace zi {

// View index (from 0) of kind.count views, width x height pixels:
// - numbers: a flat colour of its own, hues going round the colour wheel
//   with the index, with the view's number (index + 1) large in the middle,
//   dark on light colours and light on dark ones;
// - one-lit: white for view kind.lit, black for every other view;
// - stripes: black but for the index-th of count vertical stripes of equal
//   width, in the view's colour, so that an eye sees one bright stripe where
//   its view is, and dimmer ones beside it where neighbouring views leak in.
zutool::Picture MakeTestView(const TestViews &kind, unsigned index, unsigned width,
                             unsigned height);

} // namespace zi

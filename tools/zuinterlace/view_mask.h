// The view mask of a display handle, kept in memory by the tool's own lock
// and unlock callbacks.
#pragma once

#include <string>
#include <vector>

#include <ZuSdk.h>

#include "memory_mask.h"

namespace zi {

// The texture the library writes through the callbacks.
using MaskImage = zutool::MemoryMask;

// Builds the mask for viewCount views of equal phase windows, view i from
// phase i / viewCount to (i + 1) / viewCount, over the picture rectangle
// width x height. distance is the distance word (ZU_DISTANCE_MASK and the
// mask flags). On failure returns false with a message in *error.
bool BuildMask(ZuHandle *handle, unsigned width, unsigned height, unsigned viewCount,
               unsigned distance, MaskImage *mask, std::string *error);

// The mask's texture coordinates of view index out of viewCount at the four
// corners of the rectangle given to BuildMask, in ZuRastQuad's corner order
// (fractions of the mask's width and height).
bool ViewCoordinates(ZuHandle *handle, unsigned index, unsigned viewCount, float quad[8],
                     std::string *error);

// The pixel layout of a mask texture by name, for the user.
std::string FormatName(PixelFormat format);

// Lets the library release the mask (the handle forgets it).
void ReleaseMask(ZuHandle *handle, MaskImage *mask);

} // namespace zi

// The table of supported layouts and the exported routine lookups.
#include "raster/pixel_format.h"
#include "raster/pixel_format_routines.h"

namespace zu {

namespace {

// Ties each layout code to its pixel size and its load and store routines; both exported lookups
// go through FindPixelLayout to reach it. The three fields of a row must agree, because callers
// step through memory by the size or by the cursor a routine returns.
const PixelLayout kLayouts[] = {
    {Pxf555, 2, LoadPxf555, StorePxf555},
    {Pxf565, 2, LoadPxf565, StorePxf565},
    {PxfBgr24, 3, LoadPxfBgr24, StorePxfBgr24},
    {PxfBgra32, 4, LoadPxfBgra32, StorePxfBgra32},
    {PxfRgba32, 4, LoadPxfRgba32, StorePxfRgba32},
    {PxfArgb32, 4, LoadPxfArgb32, StorePxfArgb32},
    {PxfBgra64, 8, LoadPxfBgra64, StorePxfBgra64},
    {PxfRgba64, 8, LoadPxfRgba64, StorePxfRgba64},
    {PxfArgb64, 8, LoadPxfArgb64, StorePxfArgb64},
};

}  // namespace

const PixelLayout *FindPixelLayout(PixelFormat format)
{
    const PixelFormat code = format & kPxfLayoutMask;
    for (const PixelLayout &layout : kLayouts)
        if (layout.code == code)
            return &layout;
    return nullptr;
}

}  // namespace zu

extern "C" ZUAPI int ZUCALL ZuPxfEmMM1(PixelFormat format, PixelStoreRoutine *slot)
{
    const zu::PixelLayout *layout = zu::FindPixelLayout(format);
    // A null slot asks for the size alone. For an unsupported format the slot is cleared and the
    // size is 0, so no earlier routine stays behind in it.
    if (slot)
        *slot = layout ? layout->store : nullptr;
    return layout ? layout->bytes : 0;
}

extern "C" ZUAPI int ZUCALL ZuPxfImMM1(PixelFormat format, PixelLoadRoutine *slot)
{
    const zu::PixelLayout *layout = zu::FindPixelLayout(format);
    if (slot)
        *slot = layout ? layout->load : nullptr;
    return layout ? layout->bytes : 0;
}

// The buffer formats that the vector kernels pack in registers.
#pragma once

#include "ZuSdk.h"

namespace zu {

enum class MaskPack { k555, k565, kBgr24, kBgra32, kRgba32, kArgb32, kBgra64, kRgba64, kArgb64 };

// The pack of a layout code; false for a layout the kernels have no pack for
// (the scalar fill writes those).
inline bool MaskPackFor(PixelFormat format, MaskPack *pack)
{
    switch (format) {
    case Pxf555: *pack = MaskPack::k555; return true;
    case Pxf565: *pack = MaskPack::k565; return true;
    case PxfBgr24: *pack = MaskPack::kBgr24; return true;
    case PxfBgra32: *pack = MaskPack::kBgra32; return true;
    case PxfRgba32: *pack = MaskPack::kRgba32; return true;
    case PxfArgb32: *pack = MaskPack::kArgb32; return true;
    case PxfBgra64: *pack = MaskPack::kBgra64; return true;
    case PxfRgba64: *pack = MaskPack::kRgba64; return true;
    case PxfArgb64: *pack = MaskPack::kArgb64; return true;
    default: return false;
    }
}

}  // namespace zu

// The buffer formats that the vector fills pack in registers, shared by the
// SSE2 and AVX2 fills; kStore goes through the plan's store routine.
#pragma once

#include "ZuSdk.h"

namespace zu {

enum class MaskPack {
    k555, k565, kBgr24, kBgra32, kRgba32, kArgb32, kBgra64, kRgba64, kArgb64, kStore
};

// format: a layout code.
inline MaskPack MaskPackFor(PixelFormat format)
{
    switch (format) {
    case Pxf555: return MaskPack::k555;
    case Pxf565: return MaskPack::k565;
    case PxfBgr24: return MaskPack::kBgr24;
    case PxfBgra32: return MaskPack::kBgra32;
    case PxfRgba32: return MaskPack::kRgba32;
    case PxfArgb32: return MaskPack::kArgb32;
    case PxfBgra64: return MaskPack::kBgra64;
    case PxfRgba64: return MaskPack::kRgba64;
    case PxfArgb64: return MaskPack::kArgb64;
    default: return MaskPack::kStore;
    }
}

}  // namespace zu

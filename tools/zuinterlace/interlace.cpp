#include "interlace.h"

#include "trace_text.h"

namespace zi {

bool AddView(Accumulator *sum, const zutool::Picture &view, const MaskImage &mask, const float quad[8],
             std::string *error)
{
    ClearTrace();
    // Destination and view cover the whole picture one to one (null corners);
    // the mask repeats over it with the view's coordinates, and each product
    // is added to what the earlier views left.
    int ok = ZuRastQuad(sum->width, sum->height, PxfRgba64, sum->rgba.data(),
                        static_cast<int>(sum->width * 8), nullptr, view.width, view.height,
                        PxfRgba32, view.rgba.data(), static_cast<int>(view.width * 4), nullptr,
                        mask.width, mask.height, mask.format, mask.bytes.data(), mask.pitch, quad,
                        ZU_RAST_ADD);
    if (!ok) {
        *error = "compositing failed\n" + TraceText();
        return false;
    }
    return true;
}

zutool::Picture ToPicture(const Accumulator &sum)
{
    zutool::Picture picture;
    picture.width = sum.width;
    picture.height = sum.height;
    picture.rgba.resize(sum.rgba.size());
    for (size_t i = 0; i < sum.rgba.size(); ++i)
        picture.rgba[i] = static_cast<unsigned char>((sum.rgba[i] + 128u) / 257u);
    return picture;
}

} // namespace zi

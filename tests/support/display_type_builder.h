// Display type records for tests and fuzz targets, built field group by
// field group from a zeroed record with the magic and a name, so that each
// test states only what its case is about.
#pragma once

#include <cstddef>
#include <cstring>

#include "ZuSdk.h"

namespace zutest {

class DisplayTypeBuilder {
public:
    explicit DisplayTypeBuilder(const char *name)
    {
        std::memset(&t_, 0, sizeof t_);
        std::strcpy(t_.magic, ZU_DISPLAY_MAGIC);
        Copy(t_.name, sizeof t_.name, name);
    }

    DisplayTypeBuilder &ShortText(const char *text)
    {
        Copy(t_.shortText, sizeof t_.shortText, text);
        return *this;
    }
    // Video mode: pixels and refresh rate.
    DisplayTypeBuilder &Mode(unsigned int width, unsigned int height, unsigned int refresh = 60)
    {
        t_.resolutionX = width;
        t_.resolutionY = height;
        t_.refreshRate = refresh;
        return *this;
    }
    // Size of the active area in millimetres.
    DisplayTypeBuilder &Active(float width, float height)
    {
        t_.activeWidth = width;
        t_.activeHeight = height;
        return *this;
    }
    // The optical layer: gap and pitch in millimetres, slant in radians.
    DisplayTypeBuilder &Layer(float gap, float pitch, float slant = 0.0f)
    {
        t_.elementGap = gap;
        t_.elementPitch = pitch;
        t_.slant = slant;
        return *this;
    }
    // Red and blue sub-pixels across from green, in pixels.
    DisplayTypeBuilder &SubPixels(float redX, float blueX)
    {
        t_.redOffsetX = redX;
        t_.blueOffsetX = blueX;
        return *this;
    }
    DisplayTypeBuilder &Viewer(unsigned int distance, unsigned int centering = 0)
    {
        t_.defaultDistance = distance;
        t_.defaultCentering = centering;
        return *this;
    }
    DisplayTypeBuilder &Hints(float scaleA, float scaleB, float length)
    {
        t_.hintScaleA = scaleA;
        t_.hintScaleB = scaleB;
        t_.hintLength = length;
        return *this;
    }
    DisplayTypeBuilder &MaskCodes(unsigned int v0, unsigned int v1, unsigned int v2,
                                  unsigned int v3)
    {
        t_.maskCodes[0] = v0;
        t_.maskCodes[1] = v1;
        t_.maskCodes[2] = v2;
        t_.maskCodes[3] = v3;
        return *this;
    }
    DisplayTypeBuilder &MaskCodes(unsigned int all) { return MaskCodes(all, all, all, all); }

    DisplayType Build() const { return t_; }
    operator DisplayType() const { return t_; }

private:
    // text cut to what fits before the terminator; the rest stays zero.
    static void Copy(char *field, size_t size, const char *text)
    {
        const size_t n = std::strlen(text);
        std::memcpy(field, text, n < size - 1 ? n : size - 1);
    }

    DisplayType t_;
};

}  // namespace zutest

// The images the rasterizer benchmarks composite: an opaque noise source and
// a small repeating pattern of the kind a view mask is, mapped slanted onto
// the destination.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zubench {

inline std::vector<uint32_t> Noise(int w, int h, uint32_t seed)
{
    std::vector<uint32_t> v(static_cast<size_t>(w) * h);
    for (uint32_t &p : v) {
        seed = seed * 1664525u + 1013904223u;
        p = seed | 0xFF000000u;  // opaque
    }
    return v;
}

// 8 x 8 pixels of sub-pixel selections (each channel 0 or 255).
constexpr int kPat = 8;
inline std::vector<uint32_t> Pattern()
{
    std::vector<uint32_t> v(kPat * kPat);
    for (int y = 0; y < kPat; ++y)
        for (int x = 0; x < kPat; ++x) {
            uint32_t p = 0xFF000000u;
            for (int c = 0; c < 3; ++c)
                if (((x * 3 + c + y) % 8) < 3)
                    p |= 0xFFu << (8 * c);
            v[static_cast<size_t>(y) * kPat + x] = p;
        }
    return v;
}

// Pattern coordinates in pattern pixels at destination (x, y): slanted.
constexpr float kSlantU = 1.0f / 2.7f, kSlantUy = 1.0f / 8.1f, kSlantV = 0.37f;

// Source-2 quadrilateral (fractions of the pattern) for a w x h destination.
inline void PatternQuad(int w, int h, float *q)
{
    const float xs[4] = {0, float(w), 0, float(w)}, ys[4] = {0, 0, float(h), float(h)};
    for (int i = 0; i < 4; ++i) {
        q[2 * i] = (xs[i] * kSlantU + ys[i] * kSlantUy) / kPat;
        q[2 * i + 1] = (ys[i] * kSlantV) / kPat;
    }
}

}  // namespace zubench

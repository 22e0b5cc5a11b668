// Source rows of box runs that halve their source, kept as float channels.
// An exact halving reads three rows per destination row, and the next
// destination row reads the last of them again; with each row's channels
// converted to float once per span position and kept, the rows shared by
// two destination rows are converted once, and every tap is one load per
// channel. The bytes are the reference's: the values kept are exactly the
// lane values it weighs.
#pragma once

#include <cstdint>

#include "raster/rast_run.h"
#include "raster/sampler.h"

namespace zu {

// Lines kept per span position: the three rows of a halving box and the one
// that the next destination row no longer needs.
constexpr int kBoxRowLines = 4;
// Entries per column parity: up to kRastRun samples and the column after.
constexpr int kBoxLineColumns = kRastRun + 8;

// One source row from column x0 on, as channel lanes (v * 0x0101 of each
// byte, as float): column x0 + 2k in plane[c][0][k], x0 + 2k + 1 in
// plane[c][1][k]. groups groups of 16 columns and the column after them.
struct BoxRowLine {
    int64_t row;            // -1 while empty
    int32_t x0, groups;
    bool alpha;             // channel 3 kept too
    uint32_t used;          // when it was last asked for
    float plane[4][2][kBoxLineColumns];
};

// The kept rows of one call, kBoxRowLines lines per run position along a
// span. The lines are allocated when a run first asks; without room, the
// runs read the source directly.
struct BoxRowCache {
    int slots;
    BoxRowLine (*lines)[kBoxRowLines] = nullptr;
    bool failed = false;
    uint32_t clock = 0;

    explicit BoxRowCache(uint32_t widest);   // widest: the longest span it serves
    BoxRowCache(const BoxRowCache &) = delete;
    BoxRowCache &operator=(const BoxRowCache &) = delete;
    ~BoxRowCache();
};

// The line of run position slot that holds row from x0 for groups groups
// (with channel 3 when alpha), or the least recently asked one, claimed for
// it with *fresh set: the caller fills it. Null when slot is out of range or
// there is no room.
BoxRowLine *BoxRowFind(BoxRowCache *cache, int slot, int64_t row, int32_t x0, int32_t groups,
                       bool alpha, bool *fresh);

// Writes n samples of s, the run at position slot of its span, as
// BoxSampleRun does; halving runs keep their rows in cache.
void BoxSampleRunRows(BoxSampler *s, BoxRowCache *cache, int slot, WidePixel *out, int n);

}  // namespace zu

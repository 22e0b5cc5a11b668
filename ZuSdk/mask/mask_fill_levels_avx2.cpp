// Rows of gentle ramps written with AVX2 (see mask_fill_levels.h): between
// two changes of any lane, one pixel; where one lane changes alone, which is
// most of the time, its changes are taken one after another.
#include "mask/mask_fill_levels.h"

#include <cstring>

#include "mask/mask_fill_string_avx2.h"
#include "platform/bits.h"
#include "platform/simd.h"

#if defined(ZU_SIMD_MASK_AVX2)

namespace zu {

namespace {

// n bytes (even, more than 0) of the 16-bit pattern v, whose pixel is
// pixel, at d.
ZU_AVX2 void Repeat16(unsigned char *d, uint32_t n, __m256i v, uint32_t pixel)
{
    if (n - 32 <= 96) {
        // 32 to 128 bytes: four stores, the later ones moved back to end at n.
        const uint32_t last = n - 32;
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), v);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + (last < 32 ? last : 32)), v);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + (last < 64 ? last : 64)), v);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + last), v);
        return;
    }
    if (n < 32) {
        alignas(32) unsigned char t[32];
        _mm256_store_si256(reinterpret_cast<__m256i *>(t), v);
        std::memcpy(d, t, n);
        return;
    }
    if (n >= kMaskStringStoreBytes) {
        MaskWordRun(d, n, pixel | pixel << 16, 2);
        return;
    }
    uint32_t o = 0;
    for (; o + 32 < n; o += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + o), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + n - 32), v);
}

// 64 pixels of v at d.
ZU_AVX2_INLINE inline void Store4x32(unsigned char *d, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 32), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 64), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 96), v);
}

// The pixel from column from to column to of a row of width columns at row.
// A run of 64 pixels or less that the row goes on 64 pixels after takes four
// stores of 64 pixels: what the later runs write comes later and overwrites
// what ran past to.
ZU_AVX2_INLINE inline void Pixels(unsigned char *row, uint32_t width, uint32_t from, uint32_t to,
                                  uint32_t pixel)
{
    const uint32_t n = to - from;
    const __m256i v = _mm256_set1_epi16(static_cast<short>(pixel));
    unsigned char *d = row + 2 * from;
    if (n - 1 < 64 && from + 64 <= width)
        Store4x32(d, v);
    else if (n != 0)
        Repeat16(d, 2 * n, v, pixel);
}

constexpr int kThresholdsMax = 64;  // "not 0" and the 63 levels of a 6-bit lane

// The largest magnitude of phase whose value in one row reaches each
// threshold of a narrowing that the row's plateau reaches, in threshold
// order (so never rising): "not 0" first where the pixel has a coverage
// flag, then every level from 1 on.
struct Limits {
    int count;
    alignas(32) uint32_t limit[kThresholdsMax + 8];
};

ZU_AVX2 void LimitsFind(const MaskLevelPlan &lp, const MaskRowConstants &row, LaneNarrowing n,
                        uint32_t top, Limits *out)
{
    alignas(32) int32_t threshold[kThresholdsMax + 4];
    int count = 0;
    if (lp.alpha && top >= 1)
        threshold[count++] = 1;
    const uint32_t levels = (top + n.add) >> n.shift;
    for (uint32_t k = 1; k <= levels && k <= n.limit; ++k)
        threshold[count++] = static_cast<int32_t>((k << n.shift) - n.add);
    for (int i = count; i < count + 3; ++i)
        threshold[i] = 1;  // the last group's unused lanes
    // The straight ramp reaches t up to magnitude (centre + 0.5 - t) / scale;
    // where that lies too near a whole unit, or outside the range, the exact
    // evaluation decides.
    const __m256d centre = _mm256_set1_pd(row.centre + 0.5);
    const __m256d inverse = _mm256_set1_pd(lp.inverseScale);
    const __m256d low = _mm256_set1_pd(lp.guard);
    const __m256d high = _mm256_set1_pd(1.0 - lp.guard);
    const __m256d least = _mm256_set1_pd(64.0);
    const __m256d most = _mm256_set1_pd(2147483000.0);
    for (int i = 0; i < count; i += 4) {
        const __m128i t = _mm_load_si128(reinterpret_cast<const __m128i *>(threshold + i));
        const __m256d g = _mm256_mul_pd(_mm256_sub_pd(centre, _mm256_cvtepi32_pd(t)), inverse);
        const __m256d whole = _mm256_floor_pd(g);
        const __m256d frac = _mm256_sub_pd(g, whole);
        const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(frac, low, _CMP_GT_OQ),
                                             _mm256_cmp_pd(frac, high, _CMP_LT_OQ));
        const __m256d ok = _mm256_and_pd(
            inside,
            _mm256_and_pd(_mm256_cmp_pd(g, least, _CMP_GT_OQ), _mm256_cmp_pd(g, most, _CMP_LT_OQ)));
        _mm_store_si128(reinterpret_cast<__m128i *>(out->limit + i), _mm256_cvttpd_epi32(whole));
        const int n4 = count - i < 4 ? count - i : 4;
        unsigned bad = ~static_cast<unsigned>(_mm256_movemask_pd(ok)) & ((1u << n4) - 1);
        for (; bad != 0; bad &= bad - 1) {
            const int j = i + PlatTrailingZeros(bad);
            out->limit[j] = MaskLastMagnitudeAtLeast(row, lp.fill->ampScaled,
                                                     static_cast<uint32_t>(threshold[j]));
        }
    }
    out->count = count;
}

// One lane's changes over a row, in column order: from column 0 its pixel
// bits are bits0, from column[i] on bits[i], up to the row's width, which
// follows the last change in column. Two changes may share a column.
struct LaneChanges {
    uint32_t bits0;
    const uint32_t *column;
    const uint32_t *bits;
    // Going round the row twice, from the outermost interval's first column.
    alignas(32) uint32_t ring[4 * kThresholdsMax + 8];
    alignas(32) uint32_t ringBits[4 * kThresholdsMax + 8];
};

ZU_AVX2_INLINE inline __m256i LessUnsigned(__m256i a, __m256i b)
{
    return _mm256_andnot_si256(_mm256_cmpeq_epi32(_mm256_max_epu32(a, b), a),
                               _mm256_set1_epi32(-1));
}

// The lanes of v that in selects (the first few) at p.
ZU_AVX2_INLINE inline void StoreFirst(uint32_t *p, __m256i v, __m256i in)
{
    _mm256_maskstore_epi32(reinterpret_cast<int *>(p), in, v);
}

// bits for n thresholds reached: the level n, or with a coverage flag the
// level n - 1 and the flag (nothing for n = 0).
ZU_AVX2_INLINE inline __m256i LaneBits(__m256i n, bool alpha, __m128i place)
{
    if (!alpha)
        return _mm256_sll_epi32(n, place);
    const __m256i level = _mm256_sll_epi32(_mm256_sub_epi32(n, _mm256_set1_epi32(1)), place);
    return _mm256_andnot_si256(_mm256_cmpeq_epi32(n, _mm256_setzero_si256()),
                               _mm256_or_si256(level, _mm256_set1_epi32(0x8000)));
}

// Writes a lane's changes round the row twice over.
struct Ring {
    LaneChanges *out;
    int total;
    bool alpha;
    __m128i place;
    __m256i origin;  // the outermost interval's first column
    __m256i mask;    // width - 1
    __m256i wrap;    // the offset from origin of column 0

    // The first count (up to 8) changes from ring entry at on: their columns
    // and the thresholds the lane reaches there. Returns how many of them
    // come before the row's end.
    ZU_AVX2_INLINE int Put(int at, __m256i column, __m256i n, int count) const
    {
        const __m256i in = _mm256_cmpgt_epi32(_mm256_set1_epi32(count),
                                              _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const __m256i bits = LaneBits(n, alpha, place);
        StoreFirst(out->ring + at, column, in);
        StoreFirst(out->ring + total + at, column, in);
        StoreFirst(out->ringBits + at, bits, in);
        StoreFirst(out->ringBits + total + at, bits, in);
        const __m256i rel = _mm256_and_si256(_mm256_sub_epi32(column, origin), mask);
        return PlatBitCount(static_cast<unsigned>(_mm256_movemask_ps(
            _mm256_castsi256_ps(_mm256_and_si256(LessUnsigned(rel, wrap), in)))));
    }
};

ZU_AVX2 void LaneChangesFind(const MaskLevelPlan &lp, const Limits &limits, uint32_t start,
                             int place, LaneChanges *out)
{
    const uint32_t width = lp.fill->width;
    const __m128i shift = _mm_cvtsi32_si128(lp.stepShift);
    const __m128i placeShift = _mm_cvtsi32_si128(place);
    const __m256i mask = _mm256_set1_epi32(static_cast<int>(width - 1));
    const __m256i residue = _mm256_set1_epi32(static_cast<int>(lp.fill->step - 1));
    const __m256i half = _mm256_set1_epi32(static_cast<int>(0x80000000u));
    const __m256i vwidth = _mm256_set1_epi32(static_cast<int>(width));
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // Each threshold's columns: |start + c * step| <= limit exactly when
    // (p + limit) mod 2^32 <= 2 * limit; over a row x + c * step visits every
    // residue of x modulo step once, the smallest at the interval's first
    // column. The intervals lie each inside the one before: those of the
    // whole row come first, then those that begin and end in it, then the
    // empty ones.
    alignas(32) uint32_t first[kThresholdsMax + 8];
    alignas(32) uint32_t endRoom[8 + kThresholdsMax + 8];
    _mm256_store_si256(reinterpret_cast<__m256i *>(endRoom), _mm256_setzero_si256());
    uint32_t *end = endRoom + 8;
    int whole = 0;
    int partial = 0;
    for (int i = 0; i < limits.count; i += 8) {
        const __m256i limit =
            _mm256_load_si256(reinterpret_cast<const __m256i *>(limits.limit + i));
        const __m256i x = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(start)), limit);
        const __m256i smallest = _mm256_and_si256(x, residue);
        const __m256i span = _mm256_add_epi32(limit, limit);
        const __m256i c0 = _mm256_srl_epi32(_mm256_sub_epi32(smallest, x), shift);
        const __m256i count = _mm256_add_epi32(
            _mm256_srl_epi32(_mm256_sub_epi32(span, smallest), shift), _mm256_set1_epi32(1));
        const __m256i valid = _mm256_cmpgt_epi32(_mm256_set1_epi32(limits.count - i), lanes);
        const __m256i all =
            _mm256_or_si256(_mm256_cmpeq_epi32(limit, half),
                            _mm256_cmpeq_epi32(_mm256_max_epu32(count, vwidth), count));
        const __m256i some = _mm256_cmpeq_epi32(_mm256_max_epu32(smallest, span), span);
        const __m256i part = _mm256_andnot_si256(all, _mm256_and_si256(some, valid));
        _mm256_store_si256(reinterpret_cast<__m256i *>(first + i), c0);
        _mm256_store_si256(reinterpret_cast<__m256i *>(end + i),
                           _mm256_and_si256(_mm256_add_epi32(c0, count), mask));
        whole += PlatBitCount(static_cast<unsigned>(
            _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(all, valid)))));
        partial += PlatBitCount(
            static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(part))));
    }
    const bool alpha = lp.alpha;
    if (partial == 0) {
        out->bits0 = _mm256_cvtsi256_si32(LaneBits(_mm256_set1_epi32(whole), alpha, placeShift));
        out->ring[0] = width;
        out->column = out->ring;
        out->bits = out->ringBits;
        return;
    }
    // Going round the row from the outermost interval's first column, the
    // lane enters the intervals one after another, reaching whole + i + 1
    // thresholds at change i, and leaves them the other way round, keeping
    // whole + partial - 1 - i at change partial + i. The ring is written
    // twice over, so that the changes from column 0 on can be read in one
    // piece: those that went past the row's end, then the others.
    const int total = 2 * partial;
    const uint32_t origin = first[whole];
    const __m256i vorigin = _mm256_set1_epi32(static_cast<int>(origin));
    const __m256i wrap = _mm256_set1_epi32(static_cast<int>((width - origin) & (width - 1)));
    const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    const Ring ring = {out, total, alpha, placeShift, vorigin, mask, wrap};
    int before = 0;  // changes that come before the row's end
    for (int i = 0; i < partial; i += 8) {
        const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(first + whole + i));
        before += ring.Put(i, f, _mm256_add_epi32(_mm256_set1_epi32(whole + 1 + i), lanes),
                           partial - i);
    }
    for (int i = 0; i < partial; i += 8) {
        // end[whole + partial - 1 - i - j] for j = 0 to 7: the load starts
        // at most 7 entries before end.
        const __m256i e = _mm256_loadu_si256(
            reinterpret_cast<const __m256i *>(end + whole + partial - 8 - i));
        before += ring.Put(partial + i, _mm256_permutevar8x32_epi32(e, reverse),
                           _mm256_sub_epi32(_mm256_set1_epi32(whole + partial - 1 - i), lanes),
                           partial - i);
    }
    const int r = origin == 0 ? 0 : before;
    out->bits0 = out->ringBits[r + total - 1];
    out->ring[r + total] = width;
    out->column = out->ring + r;
    out->bits = out->ringBits + r;
}

// Where a lane is in its changes.
struct Cursor {
    const uint32_t *column;  // its next change
    const uint32_t *bits;    // its bits from there on
    uint32_t now;            // its bits until then
};

}  // namespace

ZU_AVX2 void MaskLevelRowAvx2(const MaskLevelPlan &lp, const MaskRowConstants &row,
                              unsigned char *rowStart)
{
    const MaskFillPlan &plan = *lp.fill;
    const uint32_t top = MaskTexelValue(row, plan.ampScaled, 0);  // the plateau value
    Limits limits5;
    Limits limits6;
    LimitsFind(lp, row, kNarrow5, top, &limits5);
    if (lp.green6)
        LimitsFind(lp, row, kNarrow6, top, &limits6);
    LaneChanges lanes[3];
    Cursor c[3];
    for (int i = 0; i < 3; ++i) {
        LaneChangesFind(lp, i == 1 && lp.green6 ? limits6 : limits5, plan.start[i], lp.place[i],
                        &lanes[i]);
        c[i] = {lanes[i].column, lanes[i].bits, lanes[i].bits0};
    }
    const uint32_t width = plan.width;
    uint32_t from = 0;
    for (;;) {
        // Lane x changes first; until another lane's next change (limit) it
        // changes alone, over the other lanes' bits.
        const uint32_t n0 = *c[0].column;
        const uint32_t n1 = *c[1].column;
        const uint32_t n2 = *c[2].column;
        int x;
        uint32_t limit, others;
        if (n0 <= n1 && n0 <= n2) {
            x = 0;
            limit = n1 < n2 ? n1 : n2;
            others = c[1].now | c[2].now;
        } else if (n1 <= n2) {
            x = 1;
            limit = n0 < n2 ? n0 : n2;
            others = c[0].now | c[2].now;
        } else {
            x = 2;
            limit = n0 < n1 ? n0 : n1;
            others = c[0].now | c[1].now;
        }
        const uint32_t *column = c[x].column;
        const uint32_t *bits = c[x].bits;
        uint32_t now = c[x].now;
        // While the row goes on 64 pixels after each run, the run's pixel
        // as a vector from the lane's bits.
        const uint32_t near = limit < width - 64 ? limit : width - 64;
        if (*column < near) {
            const __m256i rest = _mm256_set1_epi16(static_cast<short>(others));
            __m256i v = _mm256_or_si256(rest, _mm256_set1_epi16(static_cast<short>(now)));
            size_t at = from;
            size_t to = *column;
            size_t i = 0;
            do {
                const size_t n = to - at;
                unsigned char *d = rowStart + 2 * at;
                if (n - 1 < 64)
                    Store4x32(d, v);
                else if (n != 0)
                    Repeat16(d, static_cast<uint32_t>(2 * n), v,
                             static_cast<uint32_t>(_mm256_cvtsi256_si32(v)) & 0xFFFFu);
                short b;
                std::memcpy(&b, bits + i, sizeof b);  // the low half: the pixel bits
                v = _mm256_or_si256(rest, _mm256_set1_epi16(b));
                at = to;
                to = column[++i];
            } while (to < near);
            from = static_cast<uint32_t>(at);
            now = bits[i - 1];
            column += i;
            bits += i;
        }
        for (; *column < limit; ++column, ++bits) {
            Pixels(rowStart, width, from, *column, others | now);
            from = *column;
            now = *bits;
        }
        c[x] = {column, bits, now};
        Pixels(rowStart, width, from, limit, others | now);
        if (limit == width)
            return;
        from = limit;
        for (int i = 0; i < 3; ++i) {
            if (*c[i].column == limit) {
                c[i].now = *c[i].bits++;
                ++c[i].column;
            }
        }
    }
}

}  // namespace zu

#endif

/*
 * first_host.c - a first ZuSdk host, written to be copied from.
 *
 *   first_host [DISPLAY.zudis]
 *
 * Opens a display: the display type file given, or else the display the user
 * configured. Prints the display's geometry, builds its view mask in memory
 * through the two callbacks, composites two views through the mask with
 * ZuRastQuad, and shows how a failure is read from the error trace.
 *
 * Build it against an installed SDK with CMake (find_package(ZuSdk), see
 * CMakeLists.txt beside it) or with one compiler line:
 *   cc first_host.c $(pkg-config --cflags --libs ZuSdk) -o first_host
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <ZuSdk.h>

/* The picture this host composites: a strip of the display's top left. */
#define PICTURE_WIDTH  240
#define PICTURE_HEIGHT 60

/* Prints what failed and the calling thread's trace, then resets the trace so
 * the next failure is reported on its own. */
static void report_failure(const char *what)
{
    char text[2000];
    unsigned int code = ZuTraceGet(text, sizeof text);
    fprintf(stderr, "%s failed: code 0x%08x\n%s\n", what, code, text);
    ZuTraceMFL(ZU_TRACE_RESET | ZU_TRACE_CLEAR, NULL, NULL, 0, NULL);
}

/* The view mask texture, owned by this host: ZuDisMaskGet asks for it through
 * mask_lock and hands it back through mask_unlock. */
typedef struct MaskTexture {
    unsigned char *bits;
    unsigned int width, height;
    PixelFormat format;
    int pitch;
    int complete;
} MaskTexture;

static int ZUCALL mask_lock(void *context, unsigned int slot, unsigned int width,
                            unsigned int height, PixelFormat *format, void **bits, int *pitch)
{
    MaskTexture *mask = (MaskTexture *)context;
    int bytes;
    (void)slot;
    free(mask->bits);
    mask->bits = NULL;
    mask->complete = 0;
    if (format == NULL)
        return 1; /* the library releases the texture */
    /* Keep the requested format: ask the library how wide its pixels are. */
    bytes = ZuPxfEmMM1(*format, NULL);
    mask->bits = (unsigned char *)malloc((size_t)width * height * (size_t)bytes);
    if (mask->bits == NULL)
        return 0;
    mask->width = width;
    mask->height = height;
    mask->format = *format;
    mask->pitch = (int)width * bytes;
    *bits = mask->bits;
    *pitch = mask->pitch;
    return 1;
}

static int ZUCALL mask_unlock(void *context, unsigned int slot, int discard)
{
    MaskTexture *mask = (MaskTexture *)context;
    (void)slot;
    mask->complete = !discard;
    return 1;
}

/* Opens the display type file path, or the first configured display. */
static ZuHandle *open_display(const char *path)
{
    DisplayType type;
    DisplayUsage usage = { -1, -1, 0, 0 }; /* no monitor; the type's defaults */
    ZuHandle *display;
    if (path == NULL) {
        unsigned int configured = 0;
        unsigned int installed = ZuDisInstalled(&configured);
        printf("installed display types: %u, configured displays: %u\n", installed,
               configured);
        display = ZuDisNew(-1);
        if (display == NULL)
            report_failure("ZuDisNew (no display configured? name a .zudis file)");
        return display;
    }
    if (!ZuDis2Load(&type, path)) {
        report_failure("ZuDis2Load");
        return NULL;
    }
    display = ZuDis2NewT(&type, &usage);
    if (display == NULL)
        report_failure("ZuDis2NewT");
    return display;
}

/* A view picture: 32-bit BGRA, a horizontal ramp in one colour lane. */
static unsigned char *make_view(int lane)
{
    unsigned char *pixels = (unsigned char *)calloc(PICTURE_WIDTH * PICTURE_HEIGHT, 4);
    int x, y;
    if (pixels == NULL)
        return NULL;
    for (y = 0; y < PICTURE_HEIGHT; ++y)
        for (x = 0; x < PICTURE_WIDTH; ++x) {
            unsigned char *pixel = pixels + 4 * (y * PICTURE_WIDTH + x);
            pixel[lane] = (unsigned char)(64 + x * 191 / (PICTURE_WIDTH - 1));
            pixel[3] = 255;
        }
    return pixels;
}

int main(int argc, char **argv)
{
    /* Two views, each half of the optical layer's period. */
    static const float boundaries[] = { 0.0f, 0.5f, 1.0f };
    const float *lists[1];
    unsigned int counts[1] = { 2 };
    float corners[8] = { 0, 0, PICTURE_WIDTH, 0, 0, PICTURE_HEIGHT,
                         PICTURE_WIDTH, PICTURE_HEIGHT };
    MaskTexture mask = { NULL, 0, 0, 0, 0, 0 };
    unsigned char *views[2] = { NULL, NULL };
    unsigned char *picture = NULL;
    ZuHandle *display;
    DisplayInfo info;
    float hintA, hintB, zonePeriod, hintC;
    unsigned long sum[3] = { 0, 0, 0 };
    int result = 1;
    int view, i;

    lists[0] = boundaries;
    display = open_display(argc > 1 ? argv[1] : NULL);
    if (display == NULL)
        return 1;

    /* Geometry: the video mode it needs and where its views repeat. */
    ZuDisInfo(display, &info);
    printf("display: %s (%s)\n", info.name, info.shortText);
    printf("video mode: %u x %u at %u Hz\n", info.resolutionX, info.resolutionY,
           info.refreshRate);
    if (!ZuDisViewHint(display, &hintA, &hintB, &zonePeriod, &hintC, 0)) {
        report_failure("ZuDisViewHint");
        goto done;
    }
    printf("viewing distance: %u mm, views repeat every %.1f mm\n", info.viewDistance,
           zonePeriod);
    printf("view hints: %.3f, %.3f, %.3f pixels\n", hintA, hintB, hintC);

    /* The view mask, in a power-of-two texture so the rasterizer can repeat it. */
    if (!ZuDisMaskGet(display, corners, 1, counts, lists, mask_lock, &mask, mask_unlock,
                      &mask, ZU_MASK_ROWS_POW2)
        || !mask.complete) {
        report_failure("ZuDisMaskGet");
        goto done;
    }
    printf("view mask: %u x %u texels, format 0x%08x\n", mask.width, mask.height,
           mask.format);

    /* Each view times its window of the mask, added into the picture. */
    picture = (unsigned char *)calloc(PICTURE_WIDTH * PICTURE_HEIGHT, 4);
    views[0] = make_view(2); /* red   */
    views[1] = make_view(0); /* blue  */
    if (picture == NULL || views[0] == NULL || views[1] == NULL) {
        fprintf(stderr, "out of memory\n");
        goto done;
    }
    for (view = 0; view < 2; ++view) {
        float texCoords[8];
        if (!ZuDisMaskUse(display, boundaries[view], boundaries[view + 1], texCoords, NULL)) {
            report_failure("ZuDisMaskUse");
            goto done;
        }
        if (!ZuRastQuad(PICTURE_WIDTH, PICTURE_HEIGHT, PxfBgra32, picture, PICTURE_WIDTH * 4,
                        NULL, PICTURE_WIDTH, PICTURE_HEIGHT, PxfBgra32, views[view],
                        PICTURE_WIDTH * 4, NULL, mask.width, mask.height, mask.format,
                        mask.bits, mask.pitch, texCoords, ZU_RAST_ADD)) {
            report_failure("ZuRastQuad");
            goto done;
        }
    }
    for (i = 0; i < PICTURE_WIDTH * PICTURE_HEIGHT; ++i) {
        sum[0] += picture[4 * i];
        sum[1] += picture[4 * i + 1];
        sum[2] += picture[4 * i + 2];
    }
    printf("composited %d x %d pixels, mean blue %lu, green %lu, red %lu\n", PICTURE_WIDTH,
           PICTURE_HEIGHT, sum[0] / (PICTURE_WIDTH * PICTURE_HEIGHT),
           sum[1] / (PICTURE_WIDTH * PICTURE_HEIGHT), sum[2] / (PICTURE_WIDTH * PICTURE_HEIGHT));

    /* A failure on purpose: the mask has no window a tenth of a period wide. */
    if (!ZuDisMaskUse(display, 0.0f, 0.1f, NULL, NULL))
        report_failure("ZuDisMaskUse of a window the mask lacks (expected)");
    result = 0;

done:
    /* Free the texture through the callbacks, then drop the handle. */
    ZuDisMaskGet(display, NULL, 0, NULL, NULL, mask_lock, &mask, mask_unlock, &mask, 0);
    ZuHandleDel(display);
    free(mask.bits);
    free(views[0]);
    free(views[1]);
    free(picture);
    return result;
}

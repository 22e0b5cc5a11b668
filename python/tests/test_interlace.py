"""zusdk.interlace against zuinterlace's pictures, its input forms and its
failures."""

import numpy as np
import pytest
from PIL import Image

import zusdk
from conftest import BARRIER, LENTICULAR, LENTICULAR_4K, noise, run, tool

# Each case: the display, the views (shapes; a tuple is a quilt: its grid,
# the tile size and any pixels left over), the options for both sides. Sizes cover one-to-one reading,
# bilinear growth and box shrinking.
CASES = {
    "1080p nine full-size RGB views": (LENTICULAR, [(1080, 1920, 3)] * 9, {}),
    "1080p views grown and shrunk, contained, RGBA, one thread": (
        LENTICULAR, [(270, 480, 4), (2000, 3000, 4), (97, 131, 4)] * 3, {"threads": 1}),
    "1080p views of other aspects, covering": (
        LENTICULAR, [(300, 300, 3), (1200, 1600, 3), (100, 400, 3)] * 3, {"fit": "cover"}),
    "1080p views of other aspects, stretched": (
        LENTICULAR, [(300, 300, 3), (1200, 1600, 3), (100, 400, 3)] * 3, {"fit": "stretch"}),
    "1080p mask variant 2 (16-bit mask), reversed": (
        LENTICULAR, [(540, 960, 3)] * 9, {"variant": 2, "reverse": True}),
    "4K sixteen small views": (LENTICULAR_4K, [(216, 384, 3)] * 16, {}),
    "rear barrier, two views, distance and centering": (
        BARRIER, [(600, 960, 3)] * 2, {"distance": 650, "centering": 0.3}),
    "quilt 3 x 3 from the bottom": (LENTICULAR, (3, 3, 360, 640), {}),
    "quilt 4 x 2 from the top": (BARRIER, (4, 2, 300, 480), {"quilt_order": "top-down"}),
    "quilt 3 x 3 with pixels left over": (LENTICULAR, (3, 3, 360, 640, 2, 5), {}),
    "1080p sharp": (LENTICULAR, [(540, 960, 3)] * 9, {"sharp": True}),
    "4K sixteen views sharp, boundaries snapped": (
        LENTICULAR_4K, [(216, 384, 3)] * 16, {"sharp": "snap"}),
}


def tool_arguments(options):
    args = []
    for key, value in options.items():
        if key == "reverse":
            args.append("--reverse")
        elif key == "sharp":
            args.append("--sharp" if value is True else f"--sharp={value}")
        elif key == "quilt_order":
            args += ["--quilt-order", value]
        else:
            args += [f"--{key}", str(value)]
    return args


@pytest.mark.parametrize("case", CASES)
def test_interlace_equals_zuinterlace(case, tmp_path):
    path, shapes, options = CASES[case]
    args = []
    if isinstance(shapes, tuple):
        columns, rows, h, w, *spare = shapes + (0, 0)
        quilt = noise(1, (rows * h + spare[0], columns * w + spare[1], 3))
        Image.fromarray(quilt).save(tmp_path / "quilt.png", compress_level=1)
        args += ["--quilt", f"{columns}x{rows}", tmp_path / "quilt.png"]
        with zusdk.Display(path) as display:
            ours = zusdk.interlace(quilt, display, quilt=(columns, rows), **options)
    else:
        views = [noise(10 + i, shape) for i, shape in enumerate(shapes)]
        for i, view in enumerate(views):
            Image.fromarray(view).save(tmp_path / f"v{i}.png", compress_level=1)
            args.append(tmp_path / f"v{i}.png")
        with zusdk.Display(path) as display:
            ours = zusdk.interlace(views, display, **options)
    run(tool("zuinterlace"), "-q", "-d", path, "-o", tmp_path / "tool.png",
        *tool_arguments(options), *args)
    theirs = np.asarray(Image.open(tmp_path / "tool.png").convert("RGB"))
    assert ours.shape == theirs.shape and ours.dtype == np.uint8
    assert np.array_equal(ours, theirs)


@pytest.mark.parametrize("fit", ["contain", "cover"])
def test_views_are_fitted_to_the_picture_area_as_zuinterlace_does(fit, tmp_path):
    # The barrier's 1920 x 1200 pixels over an area 1.35 as wide as high:
    # its pixels are not square, and views of the grid's shape are fitted
    # to the area (bars above and below, or cropped at the sides).
    import ctypes
    from zusdk import _library as L

    record = L.DisplayType()
    assert L.lib.ZuDis2Load(ctypes.byref(record), bytes(BARRIER))
    record.activeWidth = 280.0
    path = tmp_path / "narrow-pixels.zudis"
    save = L.lib.ZuDis2Save
    save.argtypes = [ctypes.POINTER(L.DisplayType), ctypes.c_char_p]
    assert save(ctypes.byref(record), bytes(path))
    views = [noise(70 + i, (1200, 1920, 3)) for i in range(2)]
    for i, view in enumerate(views):
        Image.fromarray(view).save(tmp_path / f"v{i}.png", compress_level=1)
    with zusdk.Display(path) as display:
        ours = zusdk.interlace(views, display, fit=fit)
        stretched = zusdk.interlace(views, display, fit="stretch")
    run(tool("zuinterlace"), "-q", "-d", path, "-o", tmp_path / "tool.png", "--fit", fit,
        tmp_path / "v0.png", tmp_path / "v1.png")
    theirs = np.asarray(Image.open(tmp_path / "tool.png").convert("RGB"))
    assert np.array_equal(ours, theirs)
    assert not np.array_equal(ours, stretched)


def test_sixteen_bit_views_give_the_pictures_of_their_eight_bit_values(lenticular):
    # An 8-bit value v reads as v * 257 at 16 bits, so both must composite
    # to the same bytes; the strided and reversed-row views are copied or
    # read in place without changing a pixel.
    views = [noise(40 + i, (300, 500, 4)) for i in range(9)]
    wide = [v.astype(np.uint16) * 257 for v in views]
    expected = zusdk.interlace(views, lenticular)
    assert np.array_equal(zusdk.interlace(wide, lenticular), expected)
    padded = [np.pad(v, ((0, 0), (0, 3), (0, 0)))[:, :500] for v in views]
    assert np.array_equal(zusdk.interlace(padded, lenticular), expected)
    flipped = [v[::-1] for v in views]
    assert np.array_equal(zusdk.interlace([f[::-1] for f in flipped], lenticular), expected)
    assert np.array_equal(zusdk.interlace(np.stack(views), lenticular), expected)


def test_overrides_leave_the_display_as_it_was(lenticular):
    before = (lenticular.distance, lenticular.centering)
    views = [noise(60 + i, (100, 100, 3)) for i in range(9)]
    near = zusdk.interlace(views, lenticular, distance=500, centering=0.25)
    assert (lenticular.distance, lenticular.centering) == before
    lenticular.set_usage(distance=500, centering=0.25)
    try:
        assert np.array_equal(zusdk.interlace(views, lenticular), near)
    finally:
        lenticular.set_usage(distance=before[0], centering=before[1])


@pytest.mark.parametrize("views, options, words", [
    ([np.zeros((0, 10, 3), np.uint8)], {}, "view 1 is 10 x 0 pixels"),
    ([np.zeros((10, 10, 3), np.uint8), np.zeros((10, 10), np.uint8)], {}, "view 2"),
    ([np.zeros((10, 10, 3), np.float32)], {}, "uint8 or uint16"),
    (np.zeros((2, 301, 3), np.uint8), {"quilt": (3, 3)}, "too small for 3 x 3 tiles"),
    ([], {}, "no views"),
    ([np.zeros((10, 10, 3), np.uint8)] * 257, {}, "1 to 256 views"),
    ([np.zeros((10, 10, 3), np.uint8)], {"variant": 4}, "variant"),
    ([np.zeros((10, 10, 3), np.uint8)], {"centering": 1.0}, "centering"),
    ([np.zeros((10, 10, 3), np.uint8)], {"distance": 1}, "distance"),
    ([np.zeros((10, 10, 3), np.uint8)], {"fit": "fill"}, "fit"),
    ([np.zeros((10, 10, 3), np.uint8)], {"sharp": "soft"}, "sharp"),
])
def test_bad_views_and_options_raise_error(lenticular, views, options, words):
    with pytest.raises(zusdk.Error, match=words):
        zusdk.interlace(views, lenticular, **options)

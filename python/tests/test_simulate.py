"""zusdk.simulate against zusim's pictures."""

import numpy as np
import pytest
from PIL import Image

import zusdk
from conftest import BARRIER, LENTICULAR, noise, run, tool

CASES = {
    "the centre of the zone": (LENTICULAR, (0.0, None), {}),
    "off centre and nearer, blurred": (LENTICULAR, (-40.0, 600.0), {"blur": 1.0, "views": 9}),
    "barrier at another distance and variant": (
        BARRIER, (12.5, None), {"distance": 650, "variant": 1, "views": 2, "blur": 0.5}),
}


@pytest.mark.parametrize("case", CASES)
def test_simulate_equals_zusim(case, tmp_path):
    path, (x, z), options = CASES[case]
    with zusdk.Display(path) as display:
        picture = zusdk.interlace([noise(70 + i, (120, 200, 3)) for i in range(display.views)],
                                  display, distance=options.get("distance"),
                                  variant=options.get("variant", 0))
        ours = zusdk.simulate(picture, display, eye=(x, z), **options)
    Image.fromarray(picture).save(tmp_path / "picture.png", compress_level=1)
    eye = f"{x},{z}" if z else f"{x}"
    run(tool("zusim"), "-d", path, tmp_path / "picture.png", f"--eye={eye}", "-o",
        tmp_path / "eye.png", *[a for k, v in options.items() for a in (f"--{k}", v)])
    theirs = np.asarray(Image.open(tmp_path / "eye.png").convert("RGB"))
    assert np.array_equal(ours, theirs)


@pytest.mark.parametrize("path, picture, eye, words", [
    (LENTICULAR, np.zeros((100, 100, 3), np.uint8), (0, None), "the display shows 1920 x 1080"),
    (LENTICULAR, np.zeros((1080, 1920), np.uint8), (0, None), "H x W x 3 or 4"),
    (BARRIER, np.zeros((1200, 1920, 3), np.uint8), (0, 1.0), "not in front of the optical layer"),
])
def test_bad_pictures_and_eyes_raise_error(path, picture, eye, words):
    with zusdk.Display(path) as display, pytest.raises(zusdk.Error, match=words):
        zusdk.simulate(picture, display, eye=eye)

"""zusdk.Display: its record and usage, the catalogue's types and configured
displays, the view hints, the view mask, and its failures."""

import math

import numpy as np
import pytest

import zusdk
from conftest import BARRIER, BARRIER_NAME, LENTICULAR, LENTICULAR_4K, LENTICULAR_NAME

ERR_ARGUMENT, ERR_ARG_OR_IO = 0x40000000, 0x60000000


@pytest.mark.parametrize("path, views, pitch", [
    (LENTICULAR, 9, 1.16703), (LENTICULAR_4K, 16, None), (BARRIER, 2, None)])
def test_file_display_reports_its_record_and_default_usage(path, views, pitch):
    with zusdk.Display(path) as display:
        record = display.record
        assert display.number == 0 and display.source == str(path)
        assert display.name == record.name.decode("latin-1")
        assert display.short_text == record.shortText.decode("latin-1")
        assert display.resolution == (display.width, display.height) == (
            record.resolutionX, record.resolutionY)
        assert display.refresh_rate == record.refreshRate
        assert display.distance == display.default_distance == record.defaultDistance
        assert display.centering == record.defaultCentering / 2**32
        assert display.desktop == (-1, -1)
        assert display.views == views
        assert display.pitch == pytest.approx(pitch or record.elementPitch)


def test_catalogue_types_and_configured_displays():
    assert zusdk.installed_types() == [LENTICULAR_NAME, BARRIER_NAME]
    with zusdk.Display(2) as barrier:
        assert (barrier.number, barrier.name) == (2, BARRIER_NAME)
        # The record is found among the catalogue's type files.
        assert barrier.record.elementGap == pytest.approx(-1.33)
    with zusdk.Display() as first, zusdk.Display("configured:2") as second:
        assert (first.name, first.distance, first.centering, first.desktop) == (
            BARRIER_NAME, 640, 0.25, (100, 200))
        assert (second.name, second.distance, second.desktop) == (
            LENTICULAR_NAME, second.default_distance, (-1, -1))


@pytest.mark.parametrize("source, code", [(3, ERR_ARGUMENT), ("configured:3", ERR_ARGUMENT)])
def test_missing_catalogue_entries_raise_error_with_trace(source, code):
    with pytest.raises(zusdk.Error) as failure:
        zusdk.Display(source)
    assert failure.value.code == code and "ZuDis" in failure.value.trace


@pytest.mark.parametrize("content, code", [
    (b"\x01" * 300, ERR_ARGUMENT),     # whole, but not a display type
    (b"ZuDis_v2.101", ERR_ARG_OR_IO),  # shorter than a record
], ids=["scrambled", "short"])
def test_bad_file_raises_error_with_trace(tmp_path, content, code):
    path = tmp_path / "bad.zudis"
    path.write_bytes(content)
    with pytest.raises(zusdk.Error, match="is not a display type file") as failure:
        zusdk.Display(path)
    assert failure.value.code == code
    assert "ZuDis" in failure.value.trace
    assert all(line in str(failure.value) for line in failure.value.trace.splitlines())


@pytest.mark.parametrize("source", [0, "configured:0", "configured:x", "/no/such.zudis"])
def test_bad_sources_raise_error(source):
    with pytest.raises(zusdk.Error):
        zusdk.Display(source)


def test_file_displays_keep_their_own_type():
    # The library reads every handle made from a caller's record from one
    # shared slot; each Display must still use its own record.
    with zusdk.Display(LENTICULAR) as first, zusdk.Display(BARRIER) as second:
        first_hints, second_hints = first.view_hints(), second.view_hints()
        first_mask = first.mask()
        assert second.mask().texels.shape != first_mask.texels.shape
        assert first.view_hints() == first_hints and second.view_hints() == second_hints
        assert np.array_equal(first.mask().texels, first_mask.texels)
        views = [np.zeros((50, 50, 3), np.uint8)] * 2
        assert zusdk.interlace(views, first).shape == (1080, 1920, 3)
        assert zusdk.interlace(views, second).shape == (1200, 1920, 3)


def test_usage_and_view_hints():
    with zusdk.Display(LENTICULAR) as display:
        at_default = display.view_hints()
        display.set_usage(distance=500, centering=0.75, desktop=(1920, 0))
        assert (display.distance, display.centering, display.desktop) == (500, 0.75, (1920, 0))
        assert display.view_hints() == display.view_hints(500) != at_default
        assert display.zone_period == display.view_hints().zone_period
        assert display.view_hints(700) == at_default
        with pytest.raises(zusdk.Error, match="distance"):
            display.set_usage(distance=1)
    with pytest.raises(zusdk.Error, match="closed"):
        display.view_hints()


@pytest.mark.parametrize("path", [LENTICULAR, LENTICULAR_4K, BARRIER])
@pytest.mark.parametrize("variant", [0, 2, 3])
def test_mask_layout_and_view_coordinates(path, variant):
    with zusdk.Display(path) as display:
        n = display.views
        mask = display.mask(variant=variant)
        code = display.record.maskCodes[variant]
        # One row (all windows have one width), 2^n texels per period; a
        # mask precision below 8 gives the 16-bit 5-5-5 layout.
        sixteen = (code >> 4) & 0xFF < 8
        assert mask.texels.shape == ((1, 2 ** (code & 15)) if sixteen else (1, 2 ** (code & 15), 3))
        assert mask.texels.any()
        assert mask.windows.shape == (n, 2) and mask.coords.shape == (n, 4, 2)
        c = mask.coords
        # Across the picture's top edge the phase grows by one per optical
        # period, which is the first view hint (scale 1 in the samples).
        across = c[0, 1, 0] - c[0, 0, 0]
        assert across == pytest.approx(display.width / display.view_hints().a, rel=1e-5)
        # Each next window lies 1/n further in phase, mirrored behind the pixels.
        step = (c[1:, 0, 0] - c[:-1, 0, 0]) * math.copysign(1, display.record.elementGap)
        assert np.allclose((step - 1 / n + 0.5) % 1 - 0.5, 0, atol=1e-5)
        assert np.all(c[..., 1] == 0.5)


def test_mask_rows_by_window_width_and_coverage():
    with zusdk.Display(LENTICULAR) as display:
        mask = display.mask([0, 0.1, 0.3, 0.6])
        assert mask.texels.shape == (3, 256, 3)
        assert np.allclose(mask.coords[:, :, 1], [[1 / 6] * 4, [0.5] * 4, [5 / 6] * 4])
        # The 24-bit and the 5-5-5 mask of the same geometry hold the same
        # coverage to 5-bit precision, channel for channel.
        wide, narrow = display.mask(variant=0).coverage, display.mask(variant=2).coverage
        assert wide.shape == narrow.shape == (1, 256, 3)
        assert np.abs(wide - narrow).max() <= 1.5 / 31
        assert not np.allclose(wide[..., 0], wide[..., 2], atol=0.1)


@pytest.mark.parametrize("views, words", [(0, "1 to 256"), ([0.5], "at least two"),
                                          ([0.5, 0.2], "no view mask")])
def test_mask_without_windows_raises_error(lenticular, views, words):
    with pytest.raises(zusdk.Error, match=words):
        lenticular.mask(views)

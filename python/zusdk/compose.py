"""Interlacing views for a display and simulating what an eye sees, through
the tools' own code in the package's native piece."""

from __future__ import annotations

import ctypes
from typing import List, Optional, Sequence, Tuple, Union

import numpy as np

from . import _library as L
from ._library import Error
from .display import Display

__all__ = ["interlace", "simulate"]

ERROR_SIZE = 4096
FITS = ("stretch", "contain", "cover")


def _rgba(view, index: int) -> Tuple[np.ndarray, int]:
    """The view as RGBA pixels the compositor reads in place: the array
    itself when its rows are RGBA pixels side by side, else an RGBA copy."""
    array = np.asarray(view)
    if array.ndim != 3 or array.shape[2] not in (3, 4) or array.dtype not in (np.uint8,
                                                                               np.uint16):
        raise Error(f"view {index}: an H x W x 3 or H x W x 4 array of uint8 or uint16 "
                    f"(got shape {array.shape}, {array.dtype})")
    item = array.dtype.itemsize
    in_place = (array.shape[2] == 4 and array.strides[2] == item and array.strides[1] == 4 * item
                and abs(array.strides[0]) < 2**31)
    if not in_place:
        full = np.iinfo(array.dtype).max
        rgba = np.empty(array.shape[:2] + (4,), dtype=array.dtype)
        rgba[..., :3] = array[..., :3]
        rgba[..., 3] = array[..., 3] if array.shape[2] == 4 else full
        array = rgba
    return array, (L.PXF_RGBA32 if item == 1 else L.PXF_RGBA64)


def interlace(views: Union[Sequence[np.ndarray], np.ndarray], display: Display, *,
              quilt: Optional[Tuple[int, int]] = None, quilt_order: str = "bottom-up",
              distance: Optional[int] = None, centering: Optional[float] = None,
              reverse: bool = False, variant: int = 0, fit: str = "contain",
              sharp: Union[bool, str] = False, threads: Optional[int] = None) -> np.ndarray:
    """The interlaced picture the display shows, as zuinterlace makes it.

    views: the views in order, view 1 (seen from furthest left) first, each
    an H x W x 3 (RGB) or H x W x 4 (RGBA) array of uint8 or uint16, of any
    size (each is scaled to the display); or, with ``quilt=(cols, rows)``,
    one array holding them as tiles of equal size, view 1 at the bottom left
    (``quilt_order="top-down"``: at the top left). RGBA views whose rows are
    whole pixels are read in place; others are copied to RGBA first.
    A view whose aspect differs from the display's is contained in the
    picture (``fit="contain"``: whole, with black bars), covers it
    (``"cover"``: cropped) or is stretched over it (``"stretch"``).
    distance (mm) and centering (fraction of a period) replace the
    display's usage for this call; reverse gives view 1 the last window;
    variant picks the mask variant; ``sharp=True`` gives each sub-pixel only
    the view whose window holds its phase, ``sharp="snap"`` also moves the
    centering for this call so that the view boundaries fall between
    sub-pixels (as zuinterlace --sharp and --sharp=snap); threads composite
    (default one per processor; the picture is the same for every count).

    Returns the picture as an H x W x 3 uint8 array of the display's
    resolution. Raises Error with the library's trace on failure.
    """
    if quilt is not None:
        columns, rows = (int(v) for v in quilt)
        if not (1 <= columns <= 256 and 1 <= rows <= 256):
            raise Error(f"a quilt has 1 to 256 columns and rows: {quilt!r}")
        if quilt_order not in ("bottom-up", "top-down"):
            raise Error(f"the quilt order is 'bottom-up' or 'top-down': {quilt_order!r}")
        arrays = [_rgba(views, 1)]
    else:
        columns = rows = 0
        if isinstance(views, np.ndarray) and views.ndim == 4:
            views = list(views)
        arrays = [_rgba(v, i + 1) for i, v in enumerate(views)]
    if not arrays:
        raise Error("no views given")
    if threads is not None and not 1 <= threads <= 1024:
        raise Error(f"the number of threads must be 1 to 1024: {threads}")
    if not 0 <= variant <= 3:
        raise Error(f"the mask variant must be 0 to 3: {variant}")
    if fit not in FITS:
        raise Error(f"the fit is 'stretch', 'contain' or 'cover': {fit!r}")
    if sharp not in (False, True, "snap"):
        raise Error(f"sharp is False, True or 'snap': {sharp!r}")
    records = (L.ToolsView * len(arrays))()
    for record, (array, fmt) in zip(records, arrays):
        record.pixels = array.ctypes.data
        record.height, record.width = array.shape[:2]
        record.stride = array.strides[0]
        record.format = fmt
    width, height = display.resolution
    picture = np.empty((height, width, 3), dtype=np.uint8)
    error = ctypes.create_string_buffer(ERROR_SIZE)
    with display._used_as(distance, centering):
        ok = L.tools.zutools_interlace(display.handle, records, len(arrays), columns, rows,
                                       quilt_order == "top-down", variant, bool(reverse),
                                       FITS.index(fit), 2 if sharp == "snap" else int(sharp),
                                       threads or 0, picture.ctypes.data,
                                       picture.strides[0], error, ERROR_SIZE)
    if not ok:
        raise Error(error.value.decode("latin-1"))
    return picture


def simulate(picture: np.ndarray, display: Display, eye: Tuple[float, Optional[float]] = (0.0, None),
             *, distance: Optional[int] = None, centering: Optional[float] = None,
             variant: int = 0, blur: float = 0.0, views: Optional[int] = None) -> np.ndarray:
    """What one eye sees of an interlaced picture on the display, as zusim
    computes it.

    picture: H x W x 3 or 4 uint8 of the display's resolution, made at the
    display's usage (or at distance and centering, which replace it for this
    call) with mask variant variant. eye: (x, z) in mm, x right of the
    screen's centre, z in front of it (None: the distance the picture was
    made for). blur widens what the eye sees to that many views (of views,
    by default the display's view count).

    Returns an H x W x 3 uint8 array. Raises Error on failure.
    """
    array = np.asarray(picture)
    if array.ndim != 3 or array.shape[2] not in (3, 4) or array.dtype != np.uint8:
        raise Error(f"the picture: an H x W x 3 or 4 array of uint8 (got shape {array.shape}, "
                    f"{array.dtype})")
    if array.strides[2] != 1 or array.strides[1] != array.shape[2]:
        array = np.ascontiguousarray(array)
    if display.record is None:
        raise Error(f"the type record of {display.source} is not known: open the display from "
                    "its .zudis file")
    if not 0 <= variant <= 3:
        raise Error(f"the mask variant must be 0 to 3: {variant}")
    count = views if views is not None else (display.views or 9)
    x, z = eye
    height, width = array.shape[:2]
    out = np.empty((height, width, 3), dtype=np.uint8)
    error = ctypes.create_string_buffer(ERROR_SIZE)
    with display._used_as(distance, centering):
        ok = L.tools.zutools_simulate(display.handle, ctypes.byref(display.record), variant,
                                      array.ctypes.data, width, height, array.strides[0],
                                      array.shape[2], float(x), float(z or 0.0), float(blur),
                                      int(count), out.ctypes.data, out.strides[0], error,
                                      ERROR_SIZE)
    if not ok:
        raise Error(error.value.decode("latin-1"))
    return out

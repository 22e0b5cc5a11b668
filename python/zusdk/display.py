"""Display handles: a display type as it is used, its viewing geometry and
its view mask."""

from __future__ import annotations

import contextlib
import ctypes
import fnmatch
import math
import os
import sys
import threading
from dataclasses import dataclass
from pathlib import Path
from typing import Iterator, List, NamedTuple, Optional, Sequence, Tuple, Union

import numpy as np

from . import _library as L
from ._library import DisplayType, Error

__all__ = ["Display", "Mask", "ViewHints", "installed_types"]

Source = Union[str, "os.PathLike[str]", int, None]

# Every handle made from a caller's record reads the one shared slot that
# the newest such record was copied into. A Display from a file therefore
# puts its record back into that slot before each use, and such uses are
# serialised process-wide; catalogue displays have slots of their own.
_shared_slot = threading.RLock()
_shared_slot_owner: Optional[object] = None


class ViewHints(NamedTuple):
    """The viewing geometry at one distance: the two view hints in pixels
    (the optical period along a row times the type's first and second hint
    scales), the zone period in mm (how far sideways the views repeat), and
    the hint length magnified onto the pixels, in pixels."""

    a: float
    b: float
    zone_period: float
    c: float


@dataclass
class Mask:
    """A display's view mask for a set of view windows.

    ``texels``: the texture as the library wrote it, one row per distinct
    window width (narrowest first) and one column per phase step of one
    period: shape (rows, width, 3) uint8 in blue, green, red order for a
    24-bit mask, (rows, width) uint16 for a 16-bit (5-5-5) one; ``format``
    the PixelFormat code. ``windows``: (views, 2) phase boundaries of each
    view. ``coords``: (views, 4, 2) texture coordinates of each view's window
    at the picture's corners (top left, top right, bottom left, bottom
    right): the horizontal phase (repeating with period 1) and the centre of
    the window width's row, as fractions of the texture.
    """

    texels: np.ndarray
    format: int
    windows: np.ndarray
    coords: np.ndarray

    @property
    def coverage(self) -> np.ndarray:
        """(rows, width, 3) float32 in red, green, blue order: how much of
        each sub-pixel lies inside the window, 0 to 1, as the texel's
        channels read back at 16 bits a lane."""
        if self.texels.ndim == 3:
            wide = self.texels[..., ::-1].astype(np.uint32) * 0x0101
        else:
            t = self.texels.astype(np.uint32)
            five = np.stack([(t >> 10) & 31, (t >> 5) & 31, t & 31], axis=-1)
            wide = (five << 11) | (five << 6) | (five << 1) | (five >> 4)
        return (wide / 65535.0).astype(np.float32)


def installed_types() -> List[str]:
    """The names of the installed display types; type number k is entry
    k - 1. The catalogue is loaded on the first call (see ZuDisInstalled)."""
    entries = ctypes.c_uint(0)
    L.clear_trace()
    count = L.lib.ZuDisInstalled(ctypes.byref(entries))
    if count == 0 and L.trace()[0] != 0:
        raise L.fail("the display catalogue cannot be loaded")
    names = []
    for number in range(1, count + 1):
        with Display(number) as display:
            names.append(display.name)
    return names


def _fraction_units(centering: float) -> int:
    """A centering fraction 0 up to 1 in units of 2^-32, rounded to the
    nearest unit (a fraction that rounds up to 1 wraps to 0)."""
    value = float(centering)
    if not 0.0 <= value < 1.0:
        raise Error(f"the centering must be a fraction of a period from 0 up to 1: {centering!r}")
    units = math.floor(value * 4294967296.0 + 0.5)
    return 0 if units >= 4294967296 else units


def _distance_mm(distance: float) -> int:
    value = int(distance)
    if value != distance or not 2 <= value <= L.ZU_DISTANCE_MASK:
        raise Error(f"the viewing distance must be a whole 2 to {L.ZU_DISTANCE_MASK} mm: "
                    f"{distance!r}")
    return value


class Display:
    """One display type as it is used: a display handle of the library.

    ``Display(path)`` opens a .zudis file (with the type's own distance and
    centering), ``Display(n)`` installed type n (from 1), ``Display()`` or
    ``Display("configured")`` the configured display, ``"configured:K"``
    configured display K (from 1). A ``pathlib.Path`` is always a file.
    Calls on one Display are serialised, and so are calls on Displays
    opened from files (the library keeps one record for all of them, which
    each puts back before its use); use catalogue displays, one per thread,
    for parallel work. Close it (or use ``with``) to drop the handle early.
    """

    def __init__(self, source: Source = None):
        self._handle: Optional[int] = None
        self._lock = threading.RLock()
        self._token = object()
        self.record: Optional[DisplayType] = None
        """The type record, when known: always for a file; for a catalogue
        type when its file is found where the catalogue reads types."""
        L.clear_trace()
        if isinstance(source, bool):
            raise Error(f"not a display: {source!r}")
        if isinstance(source, int):
            if source < 1:
                raise Error("display type numbers start at 1")
            self._handle = L.lib.ZuDisNew(source)
            self.source = f"installed type {source}"
        elif source is None or (isinstance(source, str) and
                                (source == "configured" or source.startswith("configured:"))):
            k = 1 if source in (None, "configured") else self._configured_number(source)
            self._handle = L.lib.ZuDisNew(-k)
            self.source = f"configured display {k}"
        else:
            path = os.fspath(source)
            record = DisplayType()
            if not os.path.isfile(path):
                raise Error(f"cannot open display type file '{path}': no such file")
            if not L.lib.ZuDis2Load(ctypes.byref(record), os.fsencode(path)):
                raise L.fail(f"'{path}' is not a display type file")
            usage = L.DisplayUsage(-1, -1, 0, 0)
            with _shared_slot:
                global _shared_slot_owner
                self._handle = L.lib.ZuDis2NewT(ctypes.byref(record), ctypes.byref(usage))
                _shared_slot_owner = self._token
            self.record = record
            self.source = path
        if not self._handle:
            self._handle = None
            raise L.fail(f"cannot create a display handle for {self.source}")
        info = L.DisplayInfo()
        self.number: int = L.lib.ZuDisInfo(self._handle, ctypes.byref(info))
        """The installed type number; 0 for a type opened from a file."""
        self.name: str = L.latin1(info.name)
        self.short_text: str = L.latin1(info.shortText)
        self.resolution: Tuple[int, int] = (info.resolutionX, info.resolutionY)
        self.refresh_rate: int = info.refreshRate
        self.default_distance: int = info.defaultDistance
        if self.record is None:
            self.record = _find_record(info)

    @staticmethod
    def _configured_number(text: str) -> int:
        tail = text[len("configured:"):]
        if not tail.isdigit() or not 1 <= int(tail) <= 16:
            raise Error(f"configured displays are numbered 1 to 16: '{text}'")
        return int(tail)

    @contextlib.contextmanager
    def _hold(self) -> Iterator[None]:
        """Holds the display for one use: its own lock and, for a type from a
        file, the shared slot with this display's record in it."""
        with self._lock:
            if self.number != 0:
                yield
                return
            with _shared_slot:
                global _shared_slot_owner
                if _shared_slot_owner is not self._token:
                    usage = L.DisplayUsage(-1, -1, 0, 0)
                    L.clear_trace()
                    scratch = L.lib.ZuDis2NewT(ctypes.byref(self.record), ctypes.byref(usage))
                    if not scratch:
                        raise L.fail("the display's record cannot be put back")
                    L.lib.ZuHandleDel(scratch)
                    _shared_slot_owner = self._token
                yield

    # ---- lifetime -------------------------------------------------------
    def close(self) -> None:
        """Drops the handle; the Display cannot be used afterwards."""
        with self._lock:
            if self._handle is not None:
                L.lib.ZuHandleDel(self._handle)
                self._handle = None

    def __enter__(self) -> "Display":
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def __del__(self) -> None:
        if getattr(self, "_handle", None) is not None and L is not None:
            L.lib.ZuHandleDel(self._handle)
            self._handle = None

    def __repr__(self) -> str:
        w, h = self.resolution
        return f"<zusdk.Display '{self.name}' {w}x{h} from {self.source}>"

    @property
    def handle(self) -> int:
        """The library's display handle (a ZuHandle pointer as an integer)."""
        if self._handle is None:
            raise Error("the display is closed")
        return self._handle

    # ---- record and usage -----------------------------------------------
    @property
    def width(self) -> int:
        return self.resolution[0]

    @property
    def height(self) -> int:
        return self.resolution[1]

    @property
    def pitch(self) -> Optional[float]:
        """The optical layer's period in mm (None when the record is not
        known)."""
        return None if self.record is None else float(self.record.elementPitch)

    def _usage(self) -> L.DisplayUsage:
        usage = L.DisplayUsage()
        L.clear_trace()
        # Usage is the handle's own: no need to hold the shared slot.
        # The result is the type number, 0 for a type from a file: only the
        # trace tells a failure.
        if not L.lib.ZuDis2Used(self.handle, ctypes.byref(usage)) and L.trace()[0] != 0:
            raise L.fail("the display's usage cannot be read")
        return usage

    @property
    def distance(self) -> int:
        """The viewer's distance in mm that pictures are made for."""
        return self._usage().viewDistance

    @property
    def centering(self) -> float:
        """The lateral phase of the views, a fraction of one period."""
        return self._usage().centering / 4294967296.0

    @property
    def desktop(self) -> Tuple[int, int]:
        """Where the display's monitor sits on the desktop (-1 when not set)."""
        usage = self._usage()
        return (usage.desktopX, usage.desktopY)

    def set_usage(self, distance: Optional[int] = None, centering: Optional[float] = None,
                  desktop: Optional[Tuple[int, int]] = None) -> None:
        """Changes how the display is used (only this handle; nothing is
        stored): the viewer's distance in mm, the centering as a fraction of
        a period, the monitor's desktop position. None keeps a value."""
        with self._hold():
            usage = self._usage()
            if distance is not None:
                usage.viewDistance = _distance_mm(distance)
            if centering is not None:
                usage.centering = _fraction_units(centering)
            if desktop is not None:
                usage.desktopX, usage.desktopY = (int(v) for v in desktop)
            L.clear_trace()
            if not L.lib.ZuDis2Uset(self.handle, ctypes.byref(usage)):
                raise L.fail("the display's usage cannot be set")

    @contextlib.contextmanager
    def _used_as(self, distance: Optional[int], centering: Optional[float]) -> Iterator[None]:
        """Holds the display, used at distance and centering where given,
        and gives the usage back afterwards."""
        with self._hold():
            if distance is None and centering is None:
                yield
                return
            saved = self._usage()
            self.set_usage(distance, centering)
            try:
                yield
            finally:
                L.lib.ZuDis2Uset(self.handle, ctypes.byref(saved))

    # ---- viewing geometry -----------------------------------------------
    def view_hints(self, distance: Optional[int] = None) -> ViewHints:
        """The view hints at distance mm (default: the display's distance)."""
        word = 0 if distance is None else _distance_mm(distance)
        out = [ctypes.c_float() for _ in range(4)]
        with self._hold():
            L.clear_trace()
            if not L.lib.ZuDisViewHint(self.handle, *(ctypes.byref(v) for v in out), word):
                raise L.fail("the display has no viewing geometry")
        a, b, zone, c = (v.value for v in out)
        return ViewHints(a, b, zone, c)

    @property
    def zone_period(self) -> float:
        """How far sideways (mm) the views repeat at the display's distance."""
        return self.view_hints().zone_period

    @property
    def views(self) -> Optional[int]:
        """The number of views the type is made for: its first view hint
        over its second (one lens period over one view's share of it); None
        when the hints do not say."""
        hints = self.view_hints()
        if not (hints.b > 0 and math.isfinite(hints.a / hints.b)) or hints.a / hints.b < 0.5:
            return None
        return int(round(hints.a / hints.b))

    # ---- view mask --------------------------------------------------------
    def mask(self, views: Union[int, Sequence[float], None] = None, variant: int = 0) -> Mask:
        """The view mask for views equal windows in order of phase (default:
        ``self.views``), or for the windows between the phase boundaries
        given, with mask variant 0 to 3, at the display's distance, over the
        whole picture."""
        if views is None:
            views = self.views
            if views is None:
                raise Error("the display type does not say how many views it has: give views")
        if isinstance(views, (int, np.integer)):
            if not 1 <= views <= 256:
                raise Error(f"1 to 256 views: {views}")
            bounds = np.array([i / views for i in range(views + 1)], dtype=np.float32)
        else:
            bounds = np.asarray(views, dtype=np.float32)
            if bounds.ndim != 1 or len(bounds) < 2:
                raise Error("phase boundaries: a list of at least two numbers")
        if not 0 <= variant <= 3:
            raise Error(f"the mask variant must be 0 to 3: {variant}")
        w, h = (float(v) for v in self.resolution)
        corners = (ctypes.c_float * 8)(0, 0, w, 0, 0, h, w, h)
        bounds = np.ascontiguousarray(bounds)
        lists = (ctypes.POINTER(ctypes.c_float) * 1)(
            bounds.ctypes.data_as(ctypes.POINTER(ctypes.c_float)))
        counts = (ctypes.c_uint * 1)(len(bounds) - 1)
        held: dict = {}

        def lock(context, slot, width, height, fmt, bits, pitch):
            if not fmt or not bits or not pitch:
                return 1  # the release form: the array stays the caller's
            size = L.lib.ZuPxfEmMM1(fmt[0], None)
            if size == 2:
                buffer = np.zeros((height, width), dtype=np.uint16)
            elif size == 3:
                buffer = np.zeros((height, width, 3), dtype=np.uint8)
            else:
                return 0
            held["texels"], held["format"] = buffer, fmt[0]
            bits[0] = buffer.ctypes.data
            pitch[0] = buffer.strides[0]
            return 1

        def unlock(context, slot, discard):
            held["complete"] = not discard
            return 1

        lock_fn, unlock_fn = L.MaskLock(lock), L.MaskUnlock(unlock)
        n = len(bounds) - 1
        coords = np.zeros((n, 4, 2), dtype=np.float32)
        with self._hold():
            L.clear_trace()
            ok = L.lib.ZuDisMaskGet(self.handle, corners, 1, counts, lists, lock_fn, None,
                                    unlock_fn, None, variant << 30)
            failure = None if ok else L.fail("the view mask cannot be built")
            for i in range(n):
                if failure is not None:
                    break
                if bounds[i + 1] - bounds[i] < 0:
                    coords[i] = np.nan
                    continue
                tex = (ctypes.c_float * 8)()
                if not L.lib.ZuDisMaskUse(self.handle, float(bounds[i]), float(bounds[i + 1]),
                                          tex, None):
                    failure = L.fail(f"no mask coordinates for window {i + 1}")
                coords[i] = np.ctypeslib.as_array(tex).reshape(4, 2)
            # The handle forgets the mask, so that the next user gets its own.
            L.lib.ZuDisMaskGet(self.handle, None, 0, None, None, lock_fn, None, unlock_fn, None, 0)
        if failure is not None:
            raise failure
        if not held.get("complete") or "texels" not in held:
            raise Error("the library gave no view mask (no window has a width)")
        windows = np.stack([bounds[:-1], bounds[1:]], axis=1)
        return Mask(held["texels"], int(held["format"]), windows, coords)


def _type_files() -> List[str]:
    """The files the catalogue reads types from: a default.zudis beside the
    executable, else those matching the setting "ZuSdk\\DisplayDes"."""
    override = Path(os.path.realpath(sys.executable)).with_name("default.zudis")
    if override.is_file():
        return [str(override)]
    buffer = ctypes.create_string_buffer(520)
    L.lib.ZuTraceEnable(0)
    try:
        if not L.lib.ZuCfgGet(b"ZuSdk\\DisplayDes", buffer, len(buffer)):
            return []
    finally:
        L.lib.ZuTraceEnable(1)
    folder, pattern = os.path.split(buffer.value.decode("latin-1"))
    try:
        names = sorted(os.listdir(folder or "/"))
    except OSError:
        return []
    return [os.path.join(folder, n) for n in names if fnmatch.fnmatchcase(n, pattern)]


def _find_record(info: L.DisplayInfo) -> Optional[DisplayType]:
    """The record of a catalogue type: the type file whose record gives
    the same name, texts, video mode and distance."""
    for path in _type_files():
        record = DisplayType()
        L.lib.ZuTraceEnable(0)
        loaded = L.lib.ZuDis2Load(ctypes.byref(record), os.fsencode(path))
        L.lib.ZuTraceEnable(1)
        if loaded and (record.name, record.shortText, record.resolutionX, record.resolutionY,
                       record.refreshRate, record.defaultDistance) == (
                info.name, info.shortText, info.resolutionX, info.resolutionY,
                info.refreshRate, info.defaultDistance):
            return record
    return None

"""Finding and loading libZuSdk.so and the package's native piece, the
ctypes declarations of the functions the package calls, and the error
trace."""

from __future__ import annotations

import ctypes
import os
import sys
from pathlib import Path
from typing import List, Optional

__all__ = ["Error", "lib", "tools", "DisplayType", "DisplayUsage", "DisplayInfo"]

CORE_NAMES = ("libZuSdk.so.1", "libZuSdk.so")
TOOLS_NAME = "libzutools.so"

ZU_TRACE_RESET = 0x01000000
ZU_TRACE_CLEAR = 0x00800000
ZU_DISTANCE_MASK = 0x1FFFFFFF
PXF_555 = 0x05000000
PXF_565 = 0x05100000
PXF_BGR24 = 0x08000000
PXF_RGBA32 = 0x08200000
PXF_RGBA64 = 0x10100000


class Error(Exception):
    """A failure of the library or of the package's checks.

    ``code`` is the library's first recorded error code (0 when the package
    itself refused the call) and ``trace`` the calling thread's trace text,
    empty when the library recorded nothing.
    """

    def __init__(self, message: str, code: int = 0, trace: str = ""):
        self.message = message
        self.code = code
        self.trace = trace
        text = message
        if trace:
            text += "\n" + "\n".join("    " + line for line in trace.splitlines() if line.strip())
        super().__init__(text)


class DisplayType(ctypes.Structure):
    """The 244-byte display type record, field for field as in ZuSdk.h."""

    _fields_ = [
        ("magic", ctypes.c_char * 16),
        ("name", ctypes.c_char * 61),
        ("shortText", ctypes.c_char * 23),
        ("reserved", ctypes.c_uint * 15),
        ("resolutionX", ctypes.c_uint),
        ("resolutionY", ctypes.c_uint),
        ("refreshRate", ctypes.c_uint),
        ("activeWidth", ctypes.c_float),
        ("activeHeight", ctypes.c_float),
        ("redOffsetX", ctypes.c_float),
        ("redOffsetY", ctypes.c_float),
        ("blueOffsetX", ctypes.c_float),
        ("blueOffsetY", ctypes.c_float),
        ("elementGap", ctypes.c_float),
        ("elementPitch", ctypes.c_float),
        ("slant", ctypes.c_float),
        ("defaultCentering", ctypes.c_uint),
        ("defaultDistance", ctypes.c_uint),
        ("hintScaleA", ctypes.c_float),
        ("hintScaleB", ctypes.c_float),
        ("maskCodes", ctypes.c_uint * 4),
        ("hintLength", ctypes.c_float),
    ]


class DisplayUsage(ctypes.Structure):
    _fields_ = [
        ("desktopX", ctypes.c_int),
        ("desktopY", ctypes.c_int),
        ("viewDistance", ctypes.c_uint),
        ("centering", ctypes.c_uint),
    ]


class DisplayInfo(ctypes.Structure):
    _fields_ = [
        ("name", ctypes.c_char * 61),
        ("shortText", ctypes.c_char * 23),
        ("desktopX", ctypes.c_int),
        ("desktopY", ctypes.c_int),
        ("resolutionX", ctypes.c_uint),
        ("resolutionY", ctypes.c_uint),
        ("refreshRate", ctypes.c_uint),
        ("viewDistance", ctypes.c_uint),
        ("defaultDistance", ctypes.c_uint),
    ]


class ToolsView(ctypes.Structure):
    _fields_ = [
        ("pixels", ctypes.c_void_p),
        ("width", ctypes.c_uint),
        ("height", ctypes.c_uint),
        ("stride", ctypes.c_int),
        ("format", ctypes.c_uint),
    ]


assert ctypes.sizeof(DisplayType) == 244 and ctypes.sizeof(DisplayUsage) == 16

MaskLock = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint,
                            ctypes.c_uint, ctypes.POINTER(ctypes.c_uint),
                            ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(ctypes.c_int))
MaskUnlock = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_uint, ctypes.c_int)


def candidate_folders() -> List[Path]:
    """Where the libraries are looked for, in order: ZUSDK_LIBRARY_DIR; the
    build tree beside this source tree (ZU_BUILD, else build/) or the
    libraries of the SDK this package came with; the folders recorded when
    the package was installed; the installed prefixes."""
    folders: List[Path] = []
    given = os.environ.get("ZUSDK_LIBRARY_DIR")
    if given:
        return [Path(given)]
    source_root = Path(__file__).resolve().parents[2]
    build = os.environ.get("ZU_BUILD", "build")
    folders.append((source_root / build).joinpath("native", "bin"))
    folders.append(source_root / "lib" / "linux")
    try:
        from . import _install_hints  # written by setup.py at install time

        folders.extend(Path(p) for p in _install_hints.BUILD_FOLDERS)
    except ImportError:
        pass
    for prefix in (sys.prefix, "/usr/local", "/opt/zusdk", "/usr"):
        for sub in ("lib", "lib/linux", "lib/x86_64-linux-gnu", "lib64"):
            folders.append(Path(prefix) / sub)
    return folders


def _load():
    tried = []
    for folder in candidate_folders():
        tools_path = folder / TOOLS_NAME
        core_path = next((folder / n for n in CORE_NAMES if (folder / n).exists()), None)
        tried.append(str(folder))
        if core_path is None or not tools_path.exists():
            continue
        # The core first: the native piece then binds to this very copy by
        # its soname, so both see the same handles.
        core = ctypes.CDLL(str(core_path))
        return core, ctypes.CDLL(str(tools_path)), folder
    raise ImportError("zusdk: libZuSdk.so and libzutools.so were not found together in any of: "
                      + ", ".join(tried) + " (build the native tree, or set ZUSDK_LIBRARY_DIR)")


lib, tools, library_folder = _load()

_P = ctypes.POINTER
_c = ctypes
for name, restype, argtypes in [
    ("ZuTraceMFL", _c.c_uint, [_c.c_uint, _c.c_char_p, _c.c_char_p, _c.c_uint, _c.c_char_p]),
    ("ZuTraceGet", _c.c_uint, [_c.c_char_p, _c.c_uint]),
    ("ZuTraceEnable", None, [_c.c_int]),
    ("ZuHandleDel", _c.c_int, [_c.c_void_p]),
    ("ZuDis2Load", _c.c_int, [_P(DisplayType), _c.c_char_p]),
    ("ZuDis2NewT", _c.c_void_p, [_P(DisplayType), _P(DisplayUsage)]),
    ("ZuDisNew", _c.c_void_p, [_c.c_int]),
    ("ZuDisInstalled", _c.c_uint, [_P(_c.c_uint)]),
    ("ZuDisInfo", _c.c_int, [_c.c_void_p, _P(DisplayInfo)]),
    ("ZuDis2Used", _c.c_int, [_c.c_void_p, _P(DisplayUsage)]),
    ("ZuDis2Uset", _c.c_int, [_c.c_void_p, _P(DisplayUsage)]),
    ("ZuDisViewHint", _c.c_int, [_c.c_void_p, _P(_c.c_float), _P(_c.c_float), _P(_c.c_float),
                                 _P(_c.c_float), _c.c_uint]),
    ("ZuDisMaskGet", _c.c_int, [_c.c_void_p, _P(_c.c_float), _c.c_uint, _P(_c.c_uint),
                                _P(_P(_c.c_float)), MaskLock, _c.c_void_p, MaskUnlock,
                                _c.c_void_p, _c.c_uint]),
    ("ZuDisMaskUse", _c.c_int, [_c.c_void_p, _c.c_float, _c.c_float, _P(_c.c_float),
                                _P(_c.c_uint)]),
    ("ZuCfgGet", _c.c_int, [_c.c_char_p, _c.c_char_p, _c.c_uint]),
    ("ZuPxfEmMM1", _c.c_int, [_c.c_uint, _c.c_void_p]),
]:
    function = getattr(lib, name)
    function.restype = restype
    function.argtypes = argtypes

tools.zutools_interlace.restype = _c.c_int
tools.zutools_interlace.argtypes = [
    _c.c_void_p, _P(ToolsView), _c.c_uint, _c.c_uint, _c.c_uint, _c.c_int, _c.c_uint, _c.c_int,
    _c.c_uint, _c.c_uint, _c.c_uint, _c.c_void_p, _c.c_ssize_t, _c.c_char_p, _c.c_uint]
tools.zutools_simulate.restype = _c.c_int
tools.zutools_simulate.argtypes = [
    _c.c_void_p, _P(DisplayType), _c.c_uint, _c.c_void_p, _c.c_uint, _c.c_uint, _c.c_ssize_t,
    _c.c_uint, _c.c_double, _c.c_double, _c.c_double, _c.c_uint, _c.c_void_p, _c.c_ssize_t,
    _c.c_char_p, _c.c_uint]


def clear_trace() -> None:
    """Empties the calling thread's trace, so a failure shows only its own."""
    lib.ZuTraceMFL(ZU_TRACE_RESET | ZU_TRACE_CLEAR, b"", b"", 0, b"")


def trace() -> "tuple[int, str]":
    """The calling thread's first recorded code and its trace text."""
    buffer = ctypes.create_string_buffer(2048)
    code = lib.ZuTraceGet(buffer, len(buffer))
    text = buffer.value.decode("latin-1").replace("\r", "").strip("\n")
    return code, text


def fail(message: str) -> Error:
    """An Error for a library call that failed, with the thread's trace."""
    code, text = trace()
    return Error(message, code, text)


def latin1(raw: bytes) -> str:
    return raw.split(b"\0", 1)[0].decode("latin-1")

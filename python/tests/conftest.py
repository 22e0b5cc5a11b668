"""Shared fixtures: the repository's samples, the tools to compare against,
and a settings store of the test run's own (set before the library's
catalogue is first loaded, which happens at the first display call)."""

import os
import subprocess
import sys
import tempfile
from pathlib import Path

import numpy as np
import pytest

ROOT = Path(__file__).resolve().parents[2]
SAMPLES = ROOT / "samples" / "displays"
SETTINGS = tempfile.mkdtemp(prefix="zusdk-settings-")
os.environ["ZUSDK_SETTINGS"] = SETTINGS

sys.path.insert(0, str(ROOT / "python"))
import zusdk  # noqa: E402
from zusdk import _library  # noqa: E402

LENTICULAR = SAMPLES / "default-lenticular-24in-1080p.zudis"
LENTICULAR_4K = SAMPLES / "lenticular-32in-2160p.zudis"
BARRIER = SAMPLES / "rear-barrier-15in-1200p.zudis"
LENTICULAR_NAME = "Lenticular 24in 1080p, 9 views"
BARRIER_NAME = "Rear barrier 15in 1200p, 2 views"


def _install_catalogue() -> None:
    """Two installed types (sorted by name: the lenticular 1, the barrier 2)
    and two configured displays (the barrier at 640 mm, centering 0.25, at
    desktop (100, 200); then the lenticular with its defaults)."""
    import ctypes
    import shutil

    folder = Path(SETTINGS) / "types"
    folder.mkdir()
    for sample in (BARRIER, LENTICULAR):
        shutil.copy(sample, folder)
    set_setting = _library.lib.ZuCfgSet
    set_setting.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    assert set_setting(b"ZuSdk\\DisplayDes", str(folder / "*.zudis").encode())
    entries = f'"{BARRIER_NAME}" 640 1073741824 100 200 "{LENTICULAR_NAME}" 0 0 -1 -1'
    assert set_setting(b"ZuSdk\\DisplayDev", entries.encode())


_install_catalogue()


def tool(name: str) -> Path:
    """A tool of the build whose libraries the package loaded."""
    folder = Path(os.environ.get("ZUSDK_TOOLS_DIR", _library.library_folder))
    path = folder / name
    if not path.exists():
        pytest.skip(f"{name} is not built beside {folder}")
    return path


def run(*args) -> None:
    result = subprocess.run([str(a) for a in args], capture_output=True, text=True)
    assert result.returncode == 0, result.stderr


def noise(seed: int, shape, dtype=np.uint8) -> np.ndarray:
    """Random pixels: any difference in sampling or rounding shows."""
    return np.random.default_rng(seed).integers(0, 256, size=shape, dtype=np.uint16).astype(dtype)


@pytest.fixture(scope="session")
def lenticular():
    with zusdk.Display(LENTICULAR) as display:
        yield display

"""ZuSdk from Python: display types, view masks, interlacing and the
simulation of what an eye sees, on numpy arrays.

    import numpy as np, zusdk
    display = zusdk.Display("default-lenticular-24in-1080p.zudis")
    views = [np.full((1080, 1920, 3), 28 * k, np.uint8) for k in range(9)]
    picture = zusdk.interlace(views, display)      # 1080 x 1920 x 3 uint8

The package runs on libZuSdk.so (found through ZUSDK_LIBRARY_DIR, the build
tree or the installed prefix) and its own native piece, libzutools.so, which
holds the interlacing and simulation code of the zuinterlace and zusim tools.
Long calls release the GIL. Failures raise zusdk.Error with the library's
trace.
"""

from ._library import DisplayType, Error
from .compose import interlace, simulate
from .display import Display, Mask, ViewHints, installed_types

__version__ = "1.4.9.3"
__all__ = ["Display", "DisplayType", "Error", "Mask", "ViewHints", "installed_types",
           "interlace", "simulate"]

"""Installs the zusdk package: ``pip install ./python`` (offline: setuptools,
wheel and numpy come from the system). The native libraries are not copied:
the package finds them at import (see zusdk/_library.py); the build tree
beside this source tree, or the SDK's lib/linux, is recorded for that
search."""

import os
from pathlib import Path

from setuptools import setup
from setuptools.command.build_py import build_py

HERE = Path(__file__).resolve().parent


class BuildWithHints(build_py):
    """Writes zusdk/_install_hints.py into the installed package: the build
    tree's library folder, or the libraries of the SDK archive this source
    came in, so an installed copy finds libraries that were not installed."""

    def run(self):
        super().run()
        build = os.environ.get("ZU_BUILD", "build")
        places = [(HERE.parent / build).joinpath("native", "bin"), HERE.parent / "lib" / "linux"]
        folders = [str(p.resolve()) for p in places if (p / "libzutools.so").exists()]
        target = Path(self.build_lib) / "zusdk" / "_install_hints.py"
        target.write_text("# Written when the package was installed.\n"
                          f"BUILD_FOLDERS = {folders!r}\n")


setup(
    name="zusdk",
    version="1.4.9.3",
    description="ZuSdk from Python: display types, view masks, interlacing and simulation "
                "as numpy arrays",
    long_description=(HERE / "README.md").read_text(encoding="utf-8"),
    long_description_content_type="text/markdown",
    packages=["zusdk"],
    package_data={"zusdk": ["py.typed"]},
    python_requires=">=3.9",
    install_requires=["numpy"],
    cmdclass={"build_py": BuildWithHints},
)

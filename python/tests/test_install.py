"""pip install of the package from a clean copy of the source tree into a
fresh virtual environment (seeing the system's numpy), then the README's
example, run as a user runs it."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from PIL import Image

from conftest import ROOT
from zusdk import _library


def clean_copy(target: Path) -> None:
    """The package's and the samples' files as a fresh checkout has them."""
    listed = subprocess.run(["git", "-C", str(ROOT), "ls-files", "python", "samples"],
                            capture_output=True, text=True)
    files = listed.stdout.split() if listed.returncode == 0 else []
    if not files:  # not a git tree: everything but what builds leave
        files = [str(p.relative_to(ROOT)) for folder in ("python", "samples")
                 for p in (ROOT / folder).rglob("*") if p.is_file()
                 and not {"build", "__pycache__"} & set(p.parts)
                 and not any(part.endswith(".egg-info") for part in p.parts)]
    for name in files:
        (target / name).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy(ROOT / name, target / name)


def test_pip_install_into_a_fresh_venv_runs_the_readme_example(tmp_path):
    source = tmp_path / "checkout"
    clean_copy(source)
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)],
                   check=True)
    env = {k: v for k, v in os.environ.items()
           if k not in ("ZUSDK_LIBRARY_DIR", "ZU_BUILD", "PYTHONPATH")}
    folder = _library.library_folder.resolve()
    install_env = dict(env)
    if folder.parts[-2:] == ("native", "bin"):
        # The install records this build tree, as it does for a user's.
        install_env["ZU_BUILD"] = str(folder.parents[1])
    else:
        env["ZUSDK_LIBRARY_DIR"] = str(folder)
    pip = subprocess.run([str(venv / "bin" / "pip"), "install", "--no-index", "./python"],
                         cwd=source, env=install_env, capture_output=True, text=True)
    assert pip.returncode == 0, pip.stdout + pip.stderr

    readme = (ROOT / "python" / "README.md").read_text()
    example = re.search(r"```python\n(.*?)```", readme, re.S).group(1)
    work = tmp_path / "work"
    shutil.copytree(source / "samples", work / "samples")
    check = "import zusdk, sys; assert zusdk.__file__.startswith(sys.prefix), zusdk.__file__\n"
    run = subprocess.run([str(venv / "bin" / "python"), "-c", check + example], cwd=work,
                         env=env, capture_output=True, text=True)
    assert run.returncode == 0, run.stdout + run.stderr
    assert "9 views at 700 mm" in run.stdout
    for name in ("interlaced.png", "eye-view5.png"):
        assert Image.open(work / name).size == (1920, 1080)

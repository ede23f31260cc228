"""`python -m netrel ARGS` runs the netrel command line with ARGS.

The program is the one installed with the package (a wheel puts it in the environment's
scripts folder, beside python) or, for a package used from a build tree (PYTHONPATH, an
editable install), the tree's cli/netrel. NETREL_PROGRAM names another one.
"""

from __future__ import annotations

import os
import shutil
import sys
import sysconfig
from pathlib import Path

PROGRAM = "netrel.exe" if os.name == "nt" else "netrel"


def _candidates() -> list[Path]:
    """Where the program may be, the likeliest first."""
    package = Path(__file__).resolve().parent
    places = []
    given = os.environ.get("NETREL_PROGRAM")
    if given:
        return [Path(given)]
    # A build tree holds <tree>/python/netrel (this package) beside <tree>/cli/netrel.
    places.append(package.parent.parent / "cli" / PROGRAM)
    # A wheel's scripts go to the scheme's scripts folder: the venv's bin, /usr/local/bin,
    # ~/.local/bin for --user.
    for scheme in (None, f"{os.name}_user"):
        try:
            scripts = sysconfig.get_path("scripts", scheme) if scheme else sysconfig.get_path(
                "scripts")
        except KeyError:
            continue
        if scripts:
            places.append(Path(scripts) / PROGRAM)
    places.append(Path(sys.executable).parent / PROGRAM)
    # pip install --target DIR puts scripts in DIR/bin, beside the package.
    places.append(package.parent / "bin" / PROGRAM)
    found = shutil.which(PROGRAM)
    if found:
        places.append(Path(found))
    return places


def program() -> Path | None:
    """The netrel program this package runs, or None where none is found."""
    for place in _candidates():
        if place.is_file() and os.access(place, os.X_OK):
            return place
    return None


def main(argv: list[str] | None = None) -> int:
    arguments = sys.argv[1:] if argv is None else argv
    found = program()
    if found is None:
        looked = "\n  ".join(str(p) for p in _candidates())
        print("python -m netrel: the netrel program is not installed beside this package; "
              f"looked in:\n  {looked}\nInstall the package with `pip install .` from the "
              "checkout, build the tree's netrel target, or name the program in NETREL_PROGRAM.",
              file=sys.stderr)
        return 2
    sys.stdout.flush()
    sys.stderr.flush()
    # The program takes this process's place: its status, signals and output are its own.
    os.execv(found, [PROGRAM, *arguments])
    return 0  # not reached


if __name__ == "__main__":
    sys.exit(main())

"""The guides of docs/ run as they are written: every ```sh block of a page runs in bash against
the built netrel (first on PATH), every ```python block in this interpreter with the built
module, in the page's order and in one scratch folder per page (where docs/ and tests/ are
reachable by the paths the pages use). ```console and ```text blocks are only shown. Every
picture and page a guide links to exists."""

import contextlib
import io
import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

SOURCE = Path(os.environ.get("NETREL_SOURCE_DIR",
                             Path(__file__).resolve().parent.parent.parent)).resolve()
DOCS = SOURCE / "docs"
PAGES = sorted(DOCS.glob("*.md"))
FENCE = re.compile(r"^```([A-Za-z]*)[^\n]*\n(.*?)^```[ \t]*$", re.S | re.M)
RUN = ("sh", "python")


def blocks(page):
    """(language, code, line) of every fenced block of a page."""
    text = page.read_text(encoding="utf-8")
    return [(m.group(1), m.group(2), text.count("\n", 0, m.start()) + 1)
            for m in FENCE.finditer(text)]


def netrel_program():
    """The netrel under test: ctest names it; by hand, the one beside the built package."""
    given = os.environ.get("NETREL_PROGRAM")
    if given:
        return Path(given)
    from netrel import __main__
    found = __main__.program()
    if found is None:
        pytest.fail("no netrel program: set NETREL_PROGRAM or build the tree's netrel target")
    return found


@pytest.fixture
def scratch(tmp_path, monkeypatch):
    """A folder where the pages' relative paths (docs/..., tests/data/...) reach the checkout,
    and netrel and python on PATH are the ones under test."""
    for folder in ("docs", "tests"):
        (tmp_path / folder).symlink_to(SOURCE / folder)
    bin_dir = tmp_path / ".bin"
    bin_dir.mkdir()
    (bin_dir / "netrel").symlink_to(netrel_program())
    for name in ("python", "python3"):
        (bin_dir / name).symlink_to(sys.executable)
    monkeypatch.setenv("PATH", f"{bin_dir}{os.pathsep}{os.environ.get('PATH', '')}")
    monkeypatch.chdir(tmp_path)
    return tmp_path


def test_the_guides_are_there_and_hold_runnable_examples():
    names = {p.name for p in PAGES}
    assert {"README.md", "window.md", "command-line.md", "python.md"} <= names
    for page in ("command-line.md", "python.md"):
        languages = [language for language, _, _ in blocks(DOCS / page)]
        assert any(language in RUN for language in languages), page


@pytest.mark.parametrize("page", PAGES, ids=[p.name for p in PAGES])
def test_every_runnable_block_of_the_page_runs(page, scratch):
    namespace = {"__name__": "__docs__"}
    for language, code, line in blocks(page):
        where = f"{page.relative_to(SOURCE)}, block at line {line}"
        if language == "sh":
            done = subprocess.run(["bash", "-euo", "pipefail", "-c", code], cwd=scratch,
                                  capture_output=True, text=True, timeout=120)
            assert done.returncode == 0, (f"{where} ended with {done.returncode}:\n{code}\n"
                                          f"{done.stdout}\n{done.stderr}")
        elif language == "python":
            out = io.StringIO()
            try:
                with contextlib.redirect_stdout(out):
                    exec(compile(code, where, "exec"), namespace)
            except Exception as e:
                pytest.fail(f"{where} raised {type(e).__name__}: {e}\n{code}\n{out.getvalue()}")


LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")


@pytest.mark.parametrize("page", PAGES + [SOURCE / "README.md"],
                         ids=[p.name for p in PAGES] + ["../README.md"])
def test_every_local_link_and_picture_exists(page):
    text = page.read_text(encoding="utf-8")
    for target in LINK.findall(text):
        if re.match(r"[a-z]+:", target) or target.startswith("#"):
            continue
        path = (page.parent / target.split("#")[0]).resolve()
        assert path.exists(), f"{page.name} links to {target}, which is missing"

"""The Python example of README.md runs as it is written."""

import contextlib
import io
import os
import re

SOURCE = os.environ.get("NETREL_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))


def test_readme_python_example_runs():
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        blocks = re.findall(r"```python\n(.*?)```", f.read(), re.S)
    assert len(blocks) == 1
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        exec(compile(blocks[0], "README.md", "exec"), {})
    lines = out.getvalue().splitlines()
    # Triangle at q = 1e-9: 1 - R = 3 q^2 - 2 q^3 = 3e-18 to 9 digits.
    assert abs(float(lines[1]) / 3e-18 - 1) < 1e-8
    # One line per generation, 0..5, before the best design's line.
    assert [int(line.split()[0]) for line in lines[2:8]] == list(range(6))

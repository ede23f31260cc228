"""`pip install .` of the checkout: the build backend's wheel is whole (every file in RECORD with
its hash), pip installs it into a fresh venv where netrel computes R and `python -m netrel`
runs the command line, pip uninstall removes it all, and `pip install -e .` runs from the
build tree. The backend reuses the tree under test (NETREL_BUILD_TREE) without building, so
the test takes seconds and no package index is reached."""

import base64
import csv
import hashlib
import io
import os
import subprocess
import sys
import sysconfig
import tarfile
import zipfile
from pathlib import Path

import pytest

SOURCE = Path(os.environ.get("NETREL_SOURCE_DIR",
                             Path(__file__).resolve().parent.parent.parent)).resolve()
TREE = os.environ.get("NETREL_BUILD_TREE")
PETERSEN_R = 5968 / 32768  # 5968 of the 2^15 link states connect the Petersen graph

pytestmark = pytest.mark.skipif(not TREE, reason="NETREL_BUILD_TREE names no built tree "
                                "(ctest sets it)")


def run(command, env, cwd=None, check=True):
    done = subprocess.run([str(c) for c in command], env=env, cwd=cwd, capture_output=True,
                          text=True, timeout=120)
    if check and done.returncode != 0:
        pytest.fail(f"{' '.join(str(c) for c in command)} ended with {done.returncode}:\n"
                    f"{done.stdout}\n{done.stderr}")
    return done


def environment(tmp_path):
    """No package index, the tree under test as it is, nothing of the build tree on the path."""
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "NETREL_PROGRAM")}
    env.update(NETREL_BUILD_DIR=TREE, NETREL_SKIP_BUILD="1", PIP_NO_INDEX="1",
               PIP_DISABLE_PIP_VERSION_CHECK="1", PIP_NO_CACHE_DIR="1",
               PIP_NO_INPUT="1", HOME=str(tmp_path))
    return env


@pytest.fixture(scope="module")
def venv(tmp_path_factory):
    """A fresh venv of the interpreter under test that sees Debian's networkx."""
    folder = tmp_path_factory.mktemp("pip") / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(folder)],
                   check=True, capture_output=True, timeout=120)
    return folder


def check_record(wheel):
    """Every entry of the wheel is in RECORD with its size and sha256, and nothing else is."""
    with zipfile.ZipFile(wheel) as z:
        names = z.namelist()
        records = [n for n in names if n.endswith(".dist-info/RECORD")]
        assert len(records) == 1, names
        rows = list(csv.reader(io.StringIO(z.read(records[0]).decode("utf-8"))))
        listed = {row[0]: row for row in rows}
        assert set(listed) == set(names)
        for name in names:
            if name == records[0]:
                assert listed[name][1:] == ["", ""]
                continue
            data = z.read(name)
            digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=")
            assert listed[name][1] == "sha256=" + digest.decode("ascii"), name
            assert int(listed[name][2]) == len(data), name
        return names


def test_the_wheel_holds_the_package_program_and_metadata(tmp_path, venv):
    env = environment(tmp_path)
    python = venv / "bin" / "python"
    out = tmp_path / "wheels"
    run([python, "-m", "pip", "wheel", "--no-build-isolation", "--no-deps", "-w", out, SOURCE],
        env)
    wheels = list(out.glob("netrel-*.whl"))
    assert len(wheels) == 1, wheels
    names = check_record(wheels[0])
    suffix = sysconfig.get_config_var("EXT_SUFFIX")
    assert "netrel/__init__.py" in names and "netrel/__main__.py" in names
    assert f"netrel/_core{suffix}" in names
    assert "netrel/py.typed" in names and "netrel/_core.pyi" in names
    version = wheels[0].name.split("-")[1]
    assert f"netrel-{version}.data/scripts/netrel" in names
    with zipfile.ZipFile(wheels[0]) as z:
        metadata = z.read(f"netrel-{version}.dist-info/METADATA").decode("utf-8")
        wheel = z.read(f"netrel-{version}.dist-info/WHEEL").decode("utf-8")
        program = z.getinfo(f"netrel-{version}.data/scripts/netrel")
    assert "Name: netrel" in metadata and "Requires-Dist: networkx" in metadata
    assert "Root-Is-Purelib: false" in wheel
    # The tag names this interpreter, whose ABI the module was built for.
    tag = wheels[0].name[:-len(".whl")].split("-", 2)[2]
    assert f"Tag: {tag}" in wheel
    assert tag.startswith(f"cp{sys.version_info.major}{sys.version_info.minor}-")
    assert (program.external_attr >> 16) & 0o111, "the program must stay executable"


def test_pip_install_then_import_compute_run_and_uninstall(tmp_path, venv):
    env = environment(tmp_path)
    python = venv / "bin" / "python"
    run([python, "-m", "pip", "install", "--no-build-isolation", SOURCE], env)
    shown = run([python, "-c", "import netrel, networkx as nx\n"
                 "r = netrel.reliability(nx.petersen_graph(), p=0.5)\n"
                 "print(repr(r.reliability)); print(netrel.__file__)\n"
                 "print(sorted(r.as_dict()))"], env, cwd=tmp_path).stdout.splitlines()
    assert float(shown[0]) == PETERSEN_R
    # Imported from the venv, not from the build tree.
    assert Path(shown[1]).resolve().is_relative_to(venv.resolve())
    assert "unreliability" in shown[2]

    helped = run([python, "-m", "netrel", "--help"], env, cwd=tmp_path)
    assert "usage: netrel COMMAND" in helped.stdout
    assert os.access(venv / "bin" / "netrel", os.X_OK)
    # The command runs on a network as the docs show it, and says why an option is wrong.
    petersen = SOURCE / "tests" / "data" / "petersen.txt"
    rel = run([python, "-m", "netrel", "rel", petersen, "--p", "0.5", "--json"], env)
    assert '"reliability"' in rel.stdout
    refused = run([python, "-m", "netrel", "rel", petersen, "--no-such-option"], env, check=False)
    assert refused.returncode != 0 and refused.stderr

    run([python, "-m", "pip", "uninstall", "-y", "netrel"], env)
    assert not (venv / "bin" / "netrel").exists()
    gone = run([python, "-c", "import netrel"], env, cwd=tmp_path, check=False)
    assert gone.returncode != 0 and "No module named 'netrel'" in gone.stderr


def test_python_m_netrel_says_where_it_looked_without_the_program(tmp_path):
    # The package alone, copied away from its tree and its program.
    package = tmp_path / "lib" / "netrel"
    package.mkdir(parents=True)
    main = Path(TREE) / "python" / "netrel" / "__main__.py"
    (package / "__main__.py").write_text(main.read_text(encoding="utf-8"), encoding="utf-8")
    (package / "__init__.py").write_text("", encoding="utf-8")
    env = environment(tmp_path)
    env.update(PYTHONPATH=str(tmp_path / "lib"), PATH="/nonexistent")
    done = run([sys.executable, "-m", "netrel", "--help"], env, cwd=tmp_path, check=False)
    assert done.returncode == 2
    assert "the netrel program is not installed" in done.stderr and "NETREL_PROGRAM" in done.stderr


def test_editable_install_runs_from_the_build_tree(tmp_path, venv):
    env = environment(tmp_path)
    python = venv / "bin" / "python"
    run([python, "-m", "pip", "install", "--no-build-isolation", "-e", SOURCE], env)
    try:
        where = run([python, "-c", "import netrel; print(netrel.__file__)"], env,
                    cwd=tmp_path).stdout.strip()
        assert Path(where).resolve() == (Path(TREE) / "python" / "netrel" /
                                         "__init__.py").resolve()
        helped = run([python, "-m", "netrel", "--help"], env, cwd=tmp_path)
        assert "usage: netrel COMMAND" in helped.stdout
    finally:
        run([python, "-m", "pip", "uninstall", "-y", "netrel"], env)


def test_sdist_holds_the_sources_and_no_build(tmp_path):
    env = environment(tmp_path)
    hook = ("import sys; sys.path.insert(0, 'build_backend'); import netrel_backend; "
            f"print(netrel_backend.build_sdist({str(tmp_path)!r}))")
    name = run([sys.executable, "-c", hook], env, cwd=SOURCE).stdout.strip().splitlines()[-1]
    with tarfile.open(tmp_path / name) as archive:
        members = archive.getnames()
    base = name[:-len(".tar.gz")]
    for needed in ("pyproject.toml", "CMakeLists.txt", "PKG-INFO",
                   "build_backend/netrel_backend.py", "python/netrel/__init__.py",
                   "python/Module.cpp", "cli/main.cpp"):
        assert f"{base}/{needed}" in members, needed
    assert not any(m.startswith(f"{base}/build/") for m in members)

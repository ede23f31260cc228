"""The PEP 517 and PEP 660 build backend of the netrel Python package, in the standard library
alone (Debian 12 has no scikit-build-core, and the build machines reach no package index).

build_wheel configures and builds the project's CMake tree with the Python module and the
netrel command only (no window, tests, benchmarks or MPI), for the interpreter running this
backend, and writes the wheel with zipfile: the netrel package with its compiled _core, the
netrel program as the wheel's script (so `netrel` lands on the environment's PATH and
`python -m netrel` finds it), METADATA, WHEEL and RECORD. build_editable writes a wheel holding
a .pth that puts the build tree's package on sys.path. build_sdist packs the source tree.

Settings (pip install --config-settings KEY=VALUE, or the environment):
  build-dir=DIR   NETREL_BUILD_DIR=DIR   the CMake tree to build in, or to reuse as it is
                  configured (default build/pip-<tag> in the source tree); a tree that has
                  no CMakeCache.txt yet is configured for the Python module
  skip-build=1    NETREL_SKIP_BUILD=1    package the tree as it stands, without running the
                  build (an error when the module or the program is missing)
  jobs=N          NETREL_BUILD_JOBS=N    parallel compile jobs (default: CMake's own choice)
"""

import base64
import hashlib
import io
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import tarfile
import time
import zipfile
from pathlib import Path

try:
    import tomllib
except ImportError:  # Python before 3.11
    tomllib = None

NAME = "netrel"
GENERATOR = "netrel_backend"
# Entries get one fixed time, so two builds of the same files give the same archive.
EPOCH = (1980, 1, 1, 0, 0, 0)


class BuildError(RuntimeError):
    """A build that cannot go on, said in one message."""


# ---------------------------------------------------------------------------------------------
# The project: source tree, metadata, version.


def _source_dir():
    # PEP 517 runs every hook with the source tree as the current directory.
    root = Path.cwd()
    if not (root / "CMakeLists.txt").is_file():
        raise BuildError(f"{root} holds no CMakeLists.txt: run the build from the netrel checkout")
    return root


def _version(root):
    """The version CMake's project() gives, so the wheel and the build never disagree."""
    text = (root / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"project\(\s*netrel\s+VERSION\s+([0-9][0-9A-Za-z.+-]*)", text)
    if not found:
        raise BuildError("CMakeLists.txt: project(netrel VERSION ...) not found")
    return found.group(1)


def _project(root):
    """The [project] table of pyproject.toml."""
    if tomllib is None:
        raise BuildError(f"the netrel build needs Python 3.11 or later (this is {sys.version})")
    with open(root / "pyproject.toml", "rb") as f:
        return tomllib.load(f).get("project", {})


def _metadata(root):
    """The core metadata (METADATA, PKG-INFO) as text."""
    project = _project(root)
    lines = ["Metadata-Version: 2.1", f"Name: {NAME}", f"Version: {_version(root)}"]
    if "description" in project:
        lines.append(f"Summary: {project['description']}")
    if "requires-python" in project:
        lines.append(f"Requires-Python: {project['requires-python']}")
    license_ = project.get("license", {})
    if isinstance(license_, dict) and "text" in license_:
        lines.append(f"License: {license_['text']}")
    for url_name, url in project.get("urls", {}).items():
        lines.append(f"Project-URL: {url_name}, {url}")
    for classifier in project.get("classifiers", []):
        lines.append(f"Classifier: {classifier}")
    for requirement in project.get("dependencies", []):
        lines.append(f"Requires-Dist: {requirement}")
    body = ""
    readme = project.get("readme")
    if isinstance(readme, str) and (root / readme).is_file():
        lines.append("Description-Content-Type: text/markdown")
        body = (root / readme).read_text(encoding="utf-8")
    return "\n".join(lines) + "\n\n" + body


def _tag():
    """The wheel's tag for this interpreter: cp311-cp311-linux_x86_64 and the like."""
    version = f"{sys.version_info.major}{sys.version_info.minor}"
    if sys.implementation.name == "cpython":
        interpreter = f"cp{version}"
        abi = f"cp{version}{getattr(sys, 'abiflags', '')}"
    else:
        interpreter = f"{sys.implementation.name[:2]}{version}"
        abi = (sysconfig.get_config_var("SOABI") or "none").split("-")[0].replace(".", "_")
    platform = re.sub(r"[^A-Za-z0-9]", "_", sysconfig.get_platform())
    return f"{interpreter}-{abi}-{platform}"


def _dist_info(root):
    return f"{NAME}-{_version(root)}.dist-info"


# ---------------------------------------------------------------------------------------------
# The CMake tree.


def _setting(config_settings, key, variable):
    value = (config_settings or {}).get(key)
    if isinstance(value, list):  # pip hands a repeated key over as a list
        value = value[-1]
    return value if value not in (None, "") else os.environ.get(variable) or None


def _is_on(value):
    return value is not None and str(value).lower() not in ("0", "off", "false", "no", "")


def _run(command, cwd):
    print("netrel build:", " ".join(str(c) for c in command), file=sys.stderr, flush=True)
    try:
        subprocess.run([str(c) for c in command], cwd=cwd, check=True, stdout=sys.stderr)
    except FileNotFoundError:
        raise BuildError(f"{command[0]} is not installed (Debian: scripts/install-deps)") from None
    except subprocess.CalledProcessError as e:
        raise BuildError(f"{' '.join(str(c) for c in command[:3])} ... failed with status "
                         f"{e.returncode}; the lines above say why") from None


def _configure(root, tree):
    options = ["-DCMAKE_BUILD_TYPE=Release", "-DNETREL_BUILD_PYTHON=ON",
               "-DNETREL_BUILD_GUI=OFF", "-DNETREL_BUILD_TESTS=OFF", "-DNETREL_BUILD_BENCH=OFF",
               "-DNETREL_BUILD_FUZZ=OFF", "-DNETREL_BUILD_MPI=OFF",
               f"-DPython3_EXECUTABLE={sys.executable}"]
    generator = []
    if not (tree / "CMakeCache.txt").is_file() and shutil.which("ninja"):
        generator = ["-G", "Ninja"]
    _run(["cmake", "-S", root, "-B", tree, *generator, *options], root)


def _build_tree(root, config_settings):
    """The CMake tree holding the built package and program, built unless told not to."""
    given = _setting(config_settings, "build-dir", "NETREL_BUILD_DIR")
    tree = (root / given).resolve() if given else root / "build" / f"pip-{_tag()}"
    if _is_on(_setting(config_settings, "skip-build", "NETREL_SKIP_BUILD")):
        return tree
    # The backend's own tree is configured every time (cheap once done), so it always holds
    # the options above; a tree named by the caller keeps its own configuration.
    cache = tree / "CMakeCache.txt"
    if not given or not cache.is_file():
        _configure(root, tree)
    elif not re.search(r"^NETREL_BUILD_PYTHON:BOOL=(ON|TRUE|1|YES)$",
                       cache.read_text(encoding="utf-8", errors="replace"), re.M | re.I):
        raise BuildError(f"{tree} is configured without the Python module "
                         "(NETREL_BUILD_PYTHON=OFF): choose another build folder, or leave "
                         "build-dir and NETREL_BUILD_DIR out")
    jobs = _setting(config_settings, "jobs", "NETREL_BUILD_JOBS")
    parallel = ["--parallel", str(int(jobs))] if jobs else []
    _run(["cmake", "--build", tree, "--target", "netrel_python", "netrel", *parallel], root)
    return tree


def _package_files(tree):
    """(path in the wheel, file) of the package, and the netrel program."""
    package = tree / "python" / NAME
    suffix = sysconfig.get_config_var("EXT_SUFFIX")
    modules = sorted(package.glob("_core*.so")) + sorted(package.glob("_core*.pyd"))
    if not modules:
        raise BuildError(f"{package} holds no built _core module: build the tree first "
                         "(or leave out skip-build)")
    core = [m for m in modules if m.name == f"_core{suffix}"]
    if not core:
        raise BuildError(f"{package} holds {', '.join(m.name for m in modules)}, built for another "
                         f"Python than {sys.executable} (_core{suffix}): choose another build "
                         "folder (build-dir, NETREL_BUILD_DIR)")
    files = [(f"{NAME}/{core[0].name}", core[0])]
    for pattern in ("*.py", "*.pyi", "py.typed"):
        files += [(f"{NAME}/{f.name}", f) for f in sorted(package.glob(pattern))]
    if not any(name == f"{NAME}/__init__.py" for name, _ in files):
        raise BuildError(f"{package} holds no __init__.py")
    program = tree / "cli" / "netrel"
    if not program.is_file():
        raise BuildError(f"{program} is missing: build the netrel target in {tree}")
    return files, program


# ---------------------------------------------------------------------------------------------
# Archives.


def _record_hash(data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=")
    return f"sha256={digest.decode('ascii')}"


class _Wheel:
    """A wheel being written: every entry is hashed into RECORD, written last."""

    def __init__(self, path, dist_info):
        self.zip = zipfile.ZipFile(path, "w", compression=zipfile.ZIP_DEFLATED)
        self.dist_info = dist_info
        self.records = []

    def add(self, name, data, mode=0o644):
        info = zipfile.ZipInfo(name, date_time=EPOCH)
        info.external_attr = (0o100000 | mode) << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        self.zip.writestr(info, data)
        self.records.append(f"{name},{_record_hash(data)},{len(data)}")

    def add_file(self, name, path):
        mode = 0o755 if os.access(path, os.X_OK) else 0o644
        self.add(name, Path(path).read_bytes(), mode)

    def close(self):
        record = f"{self.dist_info}/RECORD"
        text = "\n".join(self.records + [f"{record},,"]) + "\n"
        info = zipfile.ZipInfo(record, date_time=EPOCH)
        info.external_attr = (0o100644) << 16
        self.zip.writestr(info, text.encode("utf-8"), compress_type=zipfile.ZIP_DEFLATED)
        self.zip.close()


def _wheel_text(tag):
    return (f"Wheel-Version: 1.0\nGenerator: {GENERATOR}\nRoot-Is-Purelib: false\nTag: {tag}\n")


def _write_wheel(root, wheel_directory, contents):
    """Writes the wheel: contents(wheel) adds the payload, this the .dist-info."""
    tag = _tag()
    version = _version(root)
    dist_info = _dist_info(root)
    name = f"{NAME}-{version}-{tag}.whl"
    path = Path(wheel_directory) / name
    wheel = _Wheel(path, dist_info)
    try:
        contents(wheel, version)
        wheel.add(f"{dist_info}/METADATA", _metadata(root).encode("utf-8"))
        wheel.add(f"{dist_info}/WHEEL", _wheel_text(tag).encode("utf-8"))
        wheel.close()
    except BaseException:
        wheel.zip.close()
        path.unlink(missing_ok=True)
        raise
    print(f"netrel build: wrote {path}", file=sys.stderr, flush=True)
    return name


def _prepare_metadata(metadata_directory):
    root = _source_dir()
    dist_info = Path(metadata_directory) / _dist_info(root)
    dist_info.mkdir(parents=True, exist_ok=True)
    (dist_info / "METADATA").write_text(_metadata(root), encoding="utf-8")
    (dist_info / "WHEEL").write_text(_wheel_text(_tag()), encoding="utf-8")
    return dist_info.name


def _source_files(root):
    """The files of the checkout: git's list where there is one, else every file but builds."""
    if (root / ".git").exists() and shutil.which("git"):
        listed = subprocess.run(["git", "ls-files", "-z", "--cached", "--others",
                                 "--exclude-standard"], cwd=root, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)
        if listed.returncode == 0:
            names = listed.stdout.decode("utf-8").split("\0")
            return sorted(f for f in set(names) if f and (root / f).is_file())
    files = []
    for folder, dirs, names in os.walk(root):
        relative = Path(folder).relative_to(root)
        dirs[:] = [d for d in dirs if not (relative == Path(".") and d in ("build", ".git"))
                   and d != "__pycache__"]
        files += [str(relative / n) for n in names]
    return sorted(files)


# ---------------------------------------------------------------------------------------------
# The hooks.


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_editable(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    return _prepare_metadata(metadata_directory)


def prepare_metadata_for_build_editable(metadata_directory, config_settings=None):
    return _prepare_metadata(metadata_directory)


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    root = _source_dir()
    tree = _build_tree(root, config_settings)
    files, program = _package_files(tree)

    def contents(wheel, version):
        for name, path in files:
            wheel.add_file(name, path)
        wheel.add(f"{NAME}-{version}.data/scripts/netrel", program.read_bytes(), 0o755)

    return _write_wheel(root, wheel_directory, contents)


def build_editable(wheel_directory, config_settings=None, metadata_directory=None):
    root = _source_dir()
    tree = _build_tree(root, config_settings)
    _package_files(tree)  # the tree must hold the package and the program
    folder = str((tree / "python").resolve())

    def contents(wheel, version):
        # The build tree's python folder goes on sys.path: `cmake --build TREE` after an edit
        # (CMake copies the package's .py files over again) is all a rebuild takes.
        wheel.add(f"__editable__.{NAME}-{version}.pth", (folder + "\n").encode("utf-8"))

    return _write_wheel(root, wheel_directory, contents)


def build_sdist(sdist_directory, config_settings=None):
    root = _source_dir()
    base = f"{NAME}-{_version(root)}"
    name = f"{base}.tar.gz"
    path = Path(sdist_directory) / name

    def add(archive, member, data, mode):
        info = tarfile.TarInfo(f"{base}/{member}")
        info.size = len(data)
        info.mode = mode
        info.mtime = int(os.environ.get("SOURCE_DATE_EPOCH", time.time()))
        archive.addfile(info, io.BytesIO(data))

    with tarfile.open(path, "w:gz", format=tarfile.PAX_FORMAT) as archive:
        for member in _source_files(root):
            file = root / member
            add(archive, member, file.read_bytes(), 0o755 if os.access(file, os.X_OK) else 0o644)
        add(archive, "PKG-INFO", _metadata(root).encode("utf-8"), 0o644)
    print(f"netrel build: wrote {path}", file=sys.stderr, flush=True)
    return name


def _fail(hook):
    """A hook whose BuildError reaches the front end as one line, not a traceback of ours."""

    def run(*args, **kwargs):
        try:
            return hook(*args, **kwargs)
        except BuildError as e:
            print(f"netrel build: {e}", file=sys.stderr, flush=True)
            raise SystemExit(1) from None

    run.__name__ = hook.__name__
    run.__doc__ = hook.__doc__
    return run


build_wheel = _fail(build_wheel)
build_editable = _fail(build_editable)
build_sdist = _fail(build_sdist)
prepare_metadata_for_build_wheel = _fail(prepare_metadata_for_build_wheel)
prepare_metadata_for_build_editable = _fail(prepare_metadata_for_build_editable)

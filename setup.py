"""pip install --no-build-isolation .  builds the Python module lattice_horn with CMake.

Nothing is downloaded: the build uses the machine's CMake, compiler, pybind11 and setuptools
(Debian's cmake, g++, pybind11-dev, python3-dev, python3-setuptools), for the interpreter that
runs pip.
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def program_version():
    """The version of the program, from its one constant, so that the package says the same."""
    header = (ROOT / "src" / "details" / "fixed_texts.hpp").read_text()
    found = re.search(r'kProgramVersion = "([^"]+)"', header)
    if found is None:
        raise RuntimeError("src/details/fixed_texts.hpp holds no kProgramVersion")
    return found.group(1)


class CMakeBuild(build_ext):
    """Configures the project for this interpreter and builds only the module's target."""

    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        build.mkdir(parents=True, exist_ok=True)
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DLATTICE_HORN_TESTS=OFF",
            "-DLATTICE_HORN_PYTHON=ON",
            "-DPython3_EXECUTABLE=" + sys.executable,
        ]
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(min(os.cpu_count() or 1, 4))
        subprocess.run(
            ["cmake", "--build", str(build), "--target", "lattice_horn_python", "-j", jobs],
            check=True,
        )
        built = list((build / "python" / "lattice_horn").glob("_core*.so"))
        if len(built) != 1:
            raise RuntimeError("the CMake build made no single module _core: %s" % built)
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


setup(
    name="lattice-horn",
    version=program_version(),
    description="Decides whether a lattice Horn sentence holds in all lattices, with evidence",
    packages=["lattice_horn"],
    package_dir={"": "python"},
    ext_modules=[Extension("lattice_horn._core", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    python_requires=">=3.8",
    zip_safe=False,
)

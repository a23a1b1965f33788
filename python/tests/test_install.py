"""The binaries of the build and of an install: found libraries come from absolute folders only,
and the installed module imports."""

import os
import pathlib
import subprocess

import pytest

import lattice_horn
from binaries import (dynamic_entries, import_from, is_linked_binary, place_decoys,
                      unsafe_search_paths)

BUILD = os.environ.get("LATTICE_HORN_BUILD")
needs_build = pytest.mark.skipif(BUILD is None, reason="the build folder is not named")


def built_binaries():
    found = []
    for folder, subfolders, files in os.walk(BUILD):
        subfolders[:] = [s for s in subfolders if s != "CMakeFiles"]
        found += [pathlib.Path(folder) / f for f in files
                  if not f.endswith((".o", ".a")) and is_linked_binary(pathlib.Path(folder) / f)]
    return found


@needs_build
def test_no_binary_of_the_build_searches_the_working_folder():
    binaries = built_binaries()
    names = {path.name for path in binaries}
    assert "lattice-horn" in names and pathlib.Path(lattice_horn._core.__file__).name in names
    for path in binaries:
        assert unsafe_search_paths(path) == [], path
        assert dynamic_entries(path)[0], path  # the reader found the dynamic section


@needs_build
def test_the_program_and_the_module_start_among_broken_libraries(tmp_path):
    program = os.environ["LATTICE_HORN_PROGRAM"]
    place_decoys(tmp_path, [program, lattice_horn._core.__file__])
    environment = dict(os.environ)
    environment.pop("LD_LIBRARY_PATH", None)
    ran = subprocess.run([program, "check", "-e", "x*y <= x"], cwd=tmp_path, env=environment,
                         capture_output=True, text=True, check=False)
    assert (ran.returncode, ran.stderr) == (0, ""), ran.stderr
    assert "holds" in ran.stdout
    assert import_from(pathlib.Path(lattice_horn._core.__file__).parents[1])


@needs_build
def test_the_module_installed_by_cmake_imports(tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run([os.environ.get("CMAKE_COMMAND", "cmake"), "--install", BUILD, "--prefix",
                    str(prefix)], check=True, capture_output=True)
    program = prefix / "bin" / "lattice-horn"
    assert unsafe_search_paths(program) == []
    sites = sorted(prefix.glob("lib/python3*/*-packages"))
    assert len(sites) == 1, sites
    imported = import_from(sites[0])
    assert imported.startswith(str(sites[0]))

"""What the dynamic loader reads of a binary: the libraries it needs and the folders it searches.

Run as a program, it checks an installed package: python3 binaries.py SITE imports lattice_horn
from SITE in a folder that holds a broken copy of every library the module needs, and fails
unless every search path of the module is absolute.
"""

import os
import pathlib
import struct
import subprocess
import sys
import tempfile

_DT_NEEDED, _DT_RPATH, _DT_RUNPATH = 1, 15, 29
_SHT_DYNAMIC = 6


def is_linked_binary(path):
    """An ELF program or shared object (not an object file)."""
    with open(path, "rb") as file:
        head = file.read(18)
    if len(head) < 18 or head[:4] != b"\x7fELF":
        return False
    order = "<" if head[5] == 1 else ">"
    (kind,) = struct.unpack(order + "H", head[16:18])
    return kind in (2, 3)  # ET_EXEC, ET_DYN


def dynamic_entries(path):
    """The libraries a binary needs and the entries of its RPATH and RUNPATH, in order."""
    data = pathlib.Path(path).read_bytes()
    wide = data[4] == 2
    order = "<" if data[5] == 1 else ">"
    if wide:
        shoff, = struct.unpack_from(order + "Q", data, 0x28)
        shentsize, shnum = struct.unpack_from(order + "HH", data, 0x3A)
        section = order + "IIQQQQIIQQ"
        entry = order + "qQ"
    else:
        shoff, = struct.unpack_from(order + "I", data, 0x20)
        shentsize, shnum = struct.unpack_from(order + "HH", data, 0x2E)
        section = order + "IIIIIIIIII"
        entry = order + "iI"
    sections = [struct.unpack_from(section, data, shoff + k * shentsize) for k in range(shnum)]
    needed, paths = [], []
    for _, kind, _, _, offset, size, link, _, _, entsize in sections:
        if kind != _SHT_DYNAMIC:
            continue
        strings = sections[link][4]

        def text(at):
            end = data.index(b"\0", strings + at)
            return data[strings + at : end].decode("utf-8", "surrogateescape")

        for at in range(offset, offset + size, entsize):
            tag, value = struct.unpack_from(entry, data, at)
            if tag == _DT_NEEDED:
                needed.append(text(value))
            elif tag in (_DT_RPATH, _DT_RUNPATH):
                paths += text(value).split(":")
    return needed, paths


def unsafe_search_paths(path):
    """The search paths of a binary that depend on the working folder: empty or relative ones."""
    _, paths = dynamic_entries(path)
    return [p for p in paths if not (p.startswith("/") or p.startswith("$ORIGIN"))]


def place_decoys(folder, binaries):
    """A broken library in folder under the name of every library the binaries need: a binary
    that searched the working folder would fail to load there."""
    for binary in binaries:
        for name in dynamic_entries(binary)[0]:
            (pathlib.Path(folder) / name).write_bytes(b"not a library\n")


IMPORT_AND_DECIDE = (
    "import lattice_horn\n"
    "assert lattice_horn.decide(premises=['a<c', 'b<c'], conclusion='a+b<c').holds\n"
    "m = lattice_horn.decide('x*(y+z) <= x*y + x*z').countermodel\n"
    "assert m.size == 5 and m._repr_svg_().startswith('<svg')\n"
    "print(lattice_horn._core.__file__)\n"
)


def import_from(site):
    """Imports the package from site in a folder of decoys; the path of the module imported."""
    modules = sorted(pathlib.Path(site).glob("lattice_horn/_core*.so"))
    if len(modules) != 1:
        raise AssertionError("no single module lattice_horn/_core*.so in %s: %s" % (site, modules))
    unsafe = unsafe_search_paths(modules[0])
    if unsafe:
        raise AssertionError("%s searches %r, which depend on the working folder"
                             % (modules[0], unsafe))
    environment = dict(os.environ, PYTHONPATH=str(site), PYTHONDONTWRITEBYTECODE="1")
    environment.pop("LD_LIBRARY_PATH", None)
    with tempfile.TemporaryDirectory(prefix="lattice-horn-decoys-") as folder:
        place_decoys(folder, modules)
        ran = subprocess.run([sys.executable, "-c", IMPORT_AND_DECIDE], cwd=folder,
                             env=environment, capture_output=True, text=True, check=False)
    if ran.returncode != 0:
        raise AssertionError("importing from %s failed:\n%s" % (site, ran.stderr))
    return ran.stdout.strip()


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: binaries.py SITE  (the folder that holds the package lattice_horn)")
    print("imported", import_from(sys.argv[1]))

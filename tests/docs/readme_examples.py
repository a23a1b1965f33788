"""The README's examples, run as written: every command after "$ " in a plain code block runs with
the program built, in a fresh folder that holds the checkout's examples/, and its output (standard
output, then standard error) must be the lines shown below it, spaces aside (a terminal puts the
names of ls in columns)."""

import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile


def examples_of(readme):
    """(line number, command, expected output) of every "$ " line of a plain code block."""
    found = []
    fence = None  # the info string of the open block, None outside a block
    command = None
    for number, line in enumerate(readme.splitlines(), start=1):
        if line.startswith("```"):
            if fence is None:
                fence = line[3:].strip()
                continue
            if command is not None:
                found.append((at, command, shown))
            fence, command = None, None
        elif fence == "" and line.startswith("$ "):
            if command is not None:
                found.append((at, command, shown))
            command, shown, at = line[2:], [], number
        elif fence == "" and command is not None:
            shown.append(line)
    return found


def main(program, root):
    readme = (pathlib.Path(root) / "README.md").read_text()
    examples = examples_of(readme)
    if len(examples) < 3:
        print(f"README.md: {len(examples)} examples with their output; three are expected")
        return 1
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        shutil.copytree(pathlib.Path(root) / "examples", pathlib.Path(folder) / "examples")
        bin_folder = pathlib.Path(folder) / "bin"
        bin_folder.mkdir()
        (bin_folder / "lattice-horn").symlink_to(os.path.abspath(program))
        environment = dict(os.environ, PATH=f"{bin_folder}:{os.environ['PATH']}")
        for line, command, shown in examples:
            run = subprocess.run(command, shell=True, cwd=folder, env=environment,
                                 capture_output=True, text=True)
            given = (run.stdout + run.stderr).split()
            if given != " ".join(shown).split():
                failures += 1
                print(f"README.md:{line}: $ {command}\nshown:\n" + "\n".join(shown) +
                      "\ngiven:\n" + run.stdout + run.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))

#!/usr/bin/env bash
# Fails when the map of the code no longer matches the tree: docs/architecture.md must list the
# layers of src/layers.txt, all of them and in their order, and every file or folder of the
# repository that the documents name must be there. A move or a new layer that leaves the map
# stale fails here, naming what to mend.
set -euo pipefail
root=${1:-$(dirname "$0")/../..}
cd "$root"
map=docs/architecture.md
status=0

for file in src/layers.txt "$map" README.md docs/algorithm.md docs/performance.md docs/python.md docs/coq.md; do
    [ -f "$file" ] || { echo "$file: not found under $PWD" >&2; exit 1; }
done

mapfile -t layers < <(grep -E '^[a-z_]+$' src/layers.txt)
[ "${#layers[@]}" -gt 0 ] || { echo "src/layers.txt: no layer" >&2; exit 1; }
# The layer list of the map: the items "- `name/`: ..." of its section "## The layers".
mapfile -t listed < <(sed -n '/^## The layers$/,/^## /p' "$map" | sed -nE 's/^- `([a-z_]+)\/`.*/\1/p')
if [ "${layers[*]}" != "${listed[*]}" ]; then
    echo "$map: the section \"The layers\" lists: ${listed[*]}" >&2
    echo "src/layers.txt has, in this order:       ${layers[*]}" >&2
    status=1
fi

# A name in backticks that starts with a folder of the repository is a path that must exist: a
# file, a folder, a pattern that matches one, or a file's name without its extension.
documents=("$map" README.md docs/algorithm.md docs/performance.md docs/python.md docs/coq.md)
for document in "${documents[@]}"; do
    while IFS= read -r path; do
        path=${path%/}
        if [ -e "$path" ] || compgen -G "$path" >/dev/null || compgen -G "$path.*" >/dev/null; then
            continue
        fi
        echo "$document: names $path, which is not in the tree" >&2
        status=1
    done < <(grep -oE '`(src|tests|docs|python|bench|fuzz|man|examples|\.ci)/[^` ]*`' "$document" |
        tr -d '`' | sort -u)
done
exit $status

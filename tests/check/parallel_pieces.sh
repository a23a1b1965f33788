#!/bin/sh
# A stream of sentences split by GNU parallel across several check processes gives, in order, the
# same verdicts, names and reports as one process. Line numbers count within each piece there, so
# each line is compared from its verdict on (what follows "FILE:LINE: "), without the line number
# that a hint may name.
#   parallel_pieces.sh PROGRAM CORPUS
# Exits 77 (skipped) when GNU parallel is not installed.
set -eu
program=$1
corpus=$2
if ! command -v parallel >/dev/null 2>&1; then
    echo "GNU parallel is not installed: skipped"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

from_verdict() { sed -e 's/^[^ ]* //' -e 's/ (hint: .*//' "$1"; }

"$program" check -j 1 - <"$corpus" >"$work/one" || true
# Small blocks, so that the corpus is cut into many pieces; a piece starts at a "\name" line.
split() { parallel --pipe --block 1k --recstart '\\name' --recend '\n' -k -j 4 "$@" <"$corpus"; }
split "$program" check -j 1 - >"$work/pieces" 2>"$work/parallel-errors" || true
pieces=$(split echo piece | wc -l)
lines=$(wc -l <"$work/one")
if [ "$lines" -lt 100 ] || [ "$pieces" -lt 10 ]; then
    echo "too few sentences ($lines) or pieces ($pieces) to show anything"
    exit 1
fi
from_verdict "$work/one" >"$work/one.verdicts"
from_verdict "$work/pieces" >"$work/pieces.verdicts"
if ! cmp -s "$work/one.verdicts" "$work/pieces.verdicts"; then
    echo "the pieces differ from one process:"
    diff "$work/one.verdicts" "$work/pieces.verdicts" | head -20
    cat "$work/parallel-errors"
    exit 1
fi
echo "$lines sentences in $pieces pieces: the same as one process"

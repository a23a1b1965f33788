#!/bin/bash
# The exports in the tools they are written for, each skipped (status 77) where the tool is not
# installed:
#   sage      loads the .sage file of a failing example and of a failing bounded sentence of the
#             language: the lattice is built, and the script's own assertions (every premise
#             holds, the conclusion fails) pass;
#   pdflatex  compiles the .tex files of a failing and a holding example, and of a failing and a
#             holding sentence of the language, on their own;
#   eprover   proves the first-order problem of every holding example.
# Usage: exports_in_tools.sh TOOL PROGRAM EXAMPLES-FOLDER
set -euo pipefail
tool=$1
program=$2
examples=$3
if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

evidence_of() {  # EXAMPLE: writes its evidence into $work/evidence
    "$program" check -q --evidence "$work/evidence" "$examples/$1.txt" || [ $? -eq 1 ]
}

# Sentences of the language, written as language@1 (failing, bounded, with a premise) and
# language@2 (holding).
language_evidence() {
    printf '%s\n' "x*y = 0, x <= y' => x + 1 <= x*(y + y')" \
        'x ≤ z ⇒ x ∨ y ∧ z ≤ (x ∨ y) ∧ z' \
        >"$work/language.txt"
    "$program" check -q --evidence "$work/evidence" "$work/language.txt" || [ $? -eq 1 ]
}

case $tool in
sage)
    evidence_of modular-law
    cat >"$work/load.sage" <<SAGE
load("$work/evidence/modular-law.sage")
assert L.cardinality() == 5 and L.is_lattice()
assert not L.is_modular()
print("loaded")
SAGE
    sage "$work/load.sage" | grep -qx loaded
    language_evidence
    printf 'load("%s")\nassert L.is_lattice()\nprint("loaded")\n' \
        "$work/evidence/language@1.sage" >"$work/language.sage"
    sage "$work/language.sage" | grep -qx loaded
    ;;
pdflatex)
    evidence_of modular-law
    evidence_of transitivity
    language_evidence
    for stem in modular-law transitivity language@1 language@2; do
        (cd "$work/evidence" &&
            pdflatex -interaction=nonstopmode -halt-on-error "$stem.tex" >"$work/$stem.log") ||
            { tail -20 "$work/$stem.log"; exit 1; }
        [ -s "$work/evidence/$stem.pdf" ]
    done
    ;;
eprover)
    proved=0
    for example in "$examples"/*.txt; do
        head -1 "$example" | grep -q '^Expected verdict: holds' || continue
        "$program" convert --to tptp "$example" >"$work/problem.p"
        if ! eprover --auto -s --cpu-limit=120 "$work/problem.p" | grep -q 'SZS status Theorem'; then
            echo "not proved: $example"
            exit 1
        fi
        proved=$((proved + 1))
    done
    [ "$proved" -ge 5 ] || { echo "only $proved holding examples"; exit 1; }
    echo "proved $proved problems"
    ;;
*)
    echo "unknown tool $tool" >&2
    exit 2
    ;;
esac

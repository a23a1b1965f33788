#!/bin/bash
# The exports in the tools they are written for, each skipped (status 77) where the tool is not
# installed:
#   sage      loads the .sage file of a failing example and of a failing bounded sentence of the
#             language: the lattice is built, and the script's own assertions (every premise
#             holds, the conclusion fails) pass;
#   pdflatex  compiles the .tex files of a failing and a holding example, and of a failing and a
#             holding sentence of the language, on their own;
#   eprover   proves the first-order problem of every holding example and of laws of the
#             language (an equation, a bounded law), and proves none of the problems of
#             non-laws: not the textbook's non-laws (a file of each), not an equation that
#             holds in one direction only, within a few seconds of the prover's time each (a
#             problem that runs its conjectures together is proved at once).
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
    prove() {  # PROBLEM SECONDS: prints the prover's status
        { eprover --auto -s --cpu-limit="$2" "$1" 2>/dev/null || true; } | sed -n "s/^# SZS status //p"
    }
    proved=0
    for example in "$examples"/*.txt; do
        head -1 "$example" | grep -q '^Expected verdict: holds' || continue
        "$program" convert --to tptp "$example" >"$work/problem.p"
        if [ "$(prove "$work/problem.p" 120)" != Theorem ]; then
            echo "not proved: $example"
            exit 1
        fi
        proved=$((proved + 1))
    done
    [ "$proved" -ge 5 ] || { echo "only $proved holding examples"; exit 1; }
    for law in 'x*(x + y) = x' 'x*0 = 0' 'x <= y, y <= x => x = y'; do
        "$program" convert --to tptp "$law" >"$work/law.p"
        [ "$(prove "$work/law.p" 120)" = Theorem ] || { echo "not proved: $law"; exit 1; }
        proved=$((proved + 1))
    done
    "$program" convert --to tptp --output-dir "$work/non-laws" \
        "$examples/sentences/non-laws.txt"
    "$program" convert --to tptp 'x*y = x' >"$work/non-laws/half-law.p"
    refuted=0
    for problem in "$work"/non-laws/*.p; do
        status=$(prove "$problem" 5)
        if [ "$status" = Theorem ]; then
            echo "a non-law proved: $problem"
            cat "$problem"
            exit 1
        fi
        refuted=$((refuted + 1))
    done
    [ "$refuted" -eq 5 ] || { echo "only $refuted non-laws"; exit 1; }
    echo "proved $proved problems, none of $refuted non-laws"
    ;;
*)
    echo "unknown tool $tool" >&2
    exit 2
    ;;
esac

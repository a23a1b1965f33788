#!/bin/bash
# The Coq certificates of the evidence, compiled by coqc: every example (data files and sentence
# files) and a table of sentences of the language. For each sentence of the table and each data
# file, the test states the sentence itself, in the documented form, and Coq must accept the
# certificate's theorem as a proof of it, with no assumption left. Certificates changed by hand
# (a rule, the order of a step's uses, a table entry, the conclusion turned round) are refused.
# Skips (status 77) where coqc is missing.
# Usage: coq_certificates.sh PROGRAM EXAMPLES-FOLDER
set -euo pipefail
program=$1
examples=$2
if ! command -v coqc >/dev/null 2>&1; then
    echo "coqc is missing (Debian's coq): the certificates are not compiled"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The statement of a sentence, as the test writes it: the laws of lattices, the bounds when
# BOUNDED is "bounded", then forall VARIABLES and the BODY.
statement() {  # statement BOUNDED VARIABLES BODY
    echo "forall (L : Type) (le : L -> L -> Prop) (join meet : L -> L -> L),"
    echo "  (forall x, le x x) -> (forall x y z, le x y -> le y z -> le x z) ->"
    echo "  (forall x y, le (meet x y) x) -> (forall x y, le (meet x y) y) ->"
    echo "  (forall x y z, le z x -> le z y -> le z (meet x y)) ->"
    echo "  (forall x y, le x (join x y)) -> (forall x y, le y (join x y)) ->"
    echo "  (forall x y z, le x z -> le y z -> le (join x y) z) ->"
    [ "$1" = bounded ] && echo "  forall (bot top : L), (forall x, le bot x) -> (forall x, le x top) ->"
    [ -n "$2" ] && echo "  forall $2 : L,"
    echo "  $3"
}

# Compiles FILE.v in its folder; prints Coq's messages when it fails.
compiles() {  # compiles FILE
    local folder name
    folder=$(dirname "$1")
    name=$(basename "$1")
    (cd "$folder" && coqc "$name" >"$work/coqc.log" 2>&1)
}

# The certificate must prove the statement the test wrote, closed under the global context.
expect_proves() {  # expect_proves LABEL CERTIFICATE VERDICT BOUNDED VARIABLES BODY
    local label=$1 certificate=$2 verdict=$3
    if [ ! -s "$certificate" ]; then
        fail "$label: no certificate"
        return
    fi
    if grep -Eq '\b(Axiom|Admitted|Parameter|admit)\b' "$certificate"; then
        fail "$label: the certificate assumes something"
    fi
    local checked="$work/checked/$(basename "$certificate")"
    mkdir -p "$work/checked"
    cp "$certificate" "$checked"
    {
        if [ "$verdict" = holds ]; then
            echo "Lemma restated :"
            statement "$4" "$5" "$6"
            echo "."
            echo "Proof. exact sentence. Qed."
        else
            echo "Lemma restated : ~ ("
            statement "$4" "$5" "$6"
            echo ")."
            echo "Proof. exact sentence_fails. Qed."
        fi
        echo "Print Assumptions restated."
    } >>"$checked"
    if ! compiles "$checked"; then
        fail "$label: the certificate does not prove the statement"
        tail -15 "$work/coqc.log"
    elif ! grep -q "Closed under the global context" "$work/coqc.log"; then
        fail "$label: the theorem rests on assumptions"
    fi
}

# Every example: its certificate compiles, and holds the theorem its expected verdict names.
"$program" check --evidence "$work/examples" "$examples"/*.txt "$examples"/sentences/*.txt \
    >/dev/null || true
count=0
for json in "$work/examples"/*.json; do
    stem=$(basename "$json" .json)
    certificate="$work/examples/$(printf %s "$stem" | tr -c 'A-Za-z0-9_' _).v"
    count=$((count + 1))
    if [ ! -s "$certificate" ]; then
        fail "$stem: no certificate"
        continue
    fi
    compiles "$certificate" || { fail "$stem: coqc refuses its certificate"; tail -15 "$work/coqc.log"; }
    if grep -q '"verdict": "holds"' "$json"; then theorem="Theorem sentence :"; else theorem="Theorem sentence_fails :"; fi
    grep -qx "$theorem" "$certificate" || fail "$stem: no $theorem"
done
[ "$count" -ge 35 ] || fail "only $count examples have evidence"

# The data files, each stated by the test: variables in order of first occurrence, a premise a
# hypothesis, the conclusion last.
while IFS='|' read -r example verdict variables body; do
    expect_proves "$example" "$work/examples/$(tr - _ <<<"$example").v" "$verdict" "" \
        "$variables" "$body"
done <<'EOF'
absorption|holds|a b|le (meet a (join a b)) a
distributive-inequality|holds|a b c|le (join (meet a b) (meet a c)) (meet a (join b c))
distributivity|fails|a b c|le (meet a (join b c)) (join (meet a b) (meet a c))
join-below-meet|holds|a b|le (join a b) (meet a b) -> le b a
join-bound|holds|a c b|le a c -> le b c -> le (join a b) c
modular-inequality|holds|a c b|le a c -> le (join a (meet b c)) (meet (join a b) c)
modular-law|fails|a c b|le a c -> le (meet (join a b) c) (join a (meet b c))
semidistributive-join|fails|a b c|le (join a b) (join a c) -> le (join a c) (join a b) -> le (join a b) (join a (meet b c))
semidistributive-meet|fails|a b c|le (meet a b) (meet a c) -> le (meet a c) (meet a b) -> le (meet a (join b c)) (meet a b)
transitivity|holds|a b c|le a b -> le b c -> le a c
EOF

# Sentences of the language: laws and non-laws, equations as premises and as conclusions, >=,
# bounded ones, several operands and the user's parentheses.
number=0
while IFS='|' read -r sentence verdict bounded variables body; do
    number=$((number + 1))
    "$program" check --evidence "$work/language/$number" -e "$sentence" >/dev/null || true
    expect_proves "$sentence" "$work/language/$number/command_line.v" "$verdict" "$bounded" \
        "$variables" "$body"
done <<'EOF'
x <= x|holds||x|le x x
(x+y)+z = x+(y+z)|holds||x y z|le (join (join x y) z) (join x (join y z)) /\ le (join x (join y z)) (join (join x y) z)
a+b+c+d = d+(c+(b+a))|holds||a b c d|le (join (join (join a b) c) d) (join d (join c (join b a))) /\ le (join d (join c (join b a))) (join (join (join a b) c) d)
a*b*c <= a*c|holds||a b c|le (meet (meet a b) c) (meet a c)
x*(y+z) >= x*y + x*z|holds||x y z|le (join (meet x y) (meet x z)) (meet x (join y z))
(x + y)*(x + z)*(y + z) >= x*y + x*z + y*z|holds||x y z|le (join (join (meet x y) (meet x z)) (meet y z)) (meet (meet (join x y) (join x z)) (join y z))
x = y => x*z + w = y*z + w|holds||x y z w|le x y -> le y x -> le (join (meet x z) w) (join (meet y z) w) /\ le (join (meet y z) w) (join (meet x z) w)
x <= y, y <= x => x = y|holds||x y|le x y -> le y x -> le x y /\ le y x
a <= b*c, b*c <= d => a + a*d <= d*(b+a)|holds||a b c d|le a (meet b c) -> le (meet b c) d -> le (join a (meet a d)) (meet d (join b a))
x + 0 = x*1|holds|bounded|x|le (join x bot) (meet x top) /\ le (meet x top) (join x bot)
a*b = 0, c >= a => a <= c*(a+b+c) + 1|holds|bounded|a b c|le (meet a b) bot -> le bot (meet a b) -> le a c -> le a (join (meet c (join (join a b) c)) top)
x*(y+z) <= x*y + x*z|fails||x y z|le (meet x (join y z)) (join (meet x y) (meet x z))
x*y + x*z = x*(y+z)|fails||x y z|le (join (meet x y) (meet x z)) (meet x (join y z)) /\ le (meet x (join y z)) (join (meet x y) (meet x z))
x + y <= x*y|fails||x y|le (join x y) (meet x y)
x*y = 0, x + y = 1, x*z = 0, x + z = 1 => y = z|fails|bounded|x y z|le (meet x y) bot -> le bot (meet x y) -> le (join x y) top -> le top (join x y) -> le (meet x z) bot -> le bot (meet x z) -> le (join x z) top -> le top (join x z) -> le y z /\ le z y
forall q p. p <= q|fails||p q|le p q
x <= 0|fails|bounded|x|le x bot
EOF

# Changed certificates are refused.
refused() {  # refused LABEL CERTIFICATE SED-SCRIPT
    local changed="$work/changed/$(basename "$2")"
    mkdir -p "$work/changed"
    sed -e "$3" "$2" >"$changed"
    if cmp -s "$2" "$changed"; then
        fail "$1: the change did not apply"
    elif compiles "$changed"; then
        fail "$1: coqc accepts the changed certificate"
    fi
}
holding="$work/examples/modular_inequality.v"
failing="$work/examples/modular_law.v"
# A rule of one step swapped for its twin, and the uses of a transitivity swapped.
refused "a rule swapped" "$holding" '0,/meet_lower_r _ _/s//meet_lower_l _ _/'
refused "a step's uses swapped" "$holding" \
    '0,/trans _ _ _ \(s[0-9]*\) \(s[0-9]*\)/s//trans _ _ _ \2 \1/'
# The conclusion turned round, in the holding and in the failing certificate.
refused "a derivation's conclusion reversed" "$holding" \
    's/^    le (join a (meet b c)) (meet (join a b) c)\.$/    le (meet (join a b) c) (join a (meet b c))./'
refused "a countermodel's conclusion reversed" "$failing" \
    's/^    le (meet (join a b) c) (join a (meet b c)))\.$/    le (join a (meet b c)) (meet (join a b) c))./'
# The join of e1 and e2 in the pentagon is its top, e4; e3 is no upper bound of e2.
grep -q '^  | e1 => match b with e0 => e1 | e1 => e1 | e2 => e4 ' "$failing" ||
    fail "the pentagon's join table is not as this test expects"
refused "a join table entry changed" "$failing" '0,/\(  | e1 => match b with e0 => e1 | e1 => e1 | e2 => \)e4/s//\1e3/'
# A premise that does not hold at the assignment is no countermodel.
refused "a premise that fails" "$failing" 's/^    le a c ->$/    le c a ->/'

if [ "$failures" -gt 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "every certificate compiles and proves the statement; every changed one is refused"

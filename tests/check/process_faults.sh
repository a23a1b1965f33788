#!/usr/bin/env bash
# What the real program does under faults of its process: an interrupt (SIGINT, SIGTERM, SIGHUP)
# stops a run between sentences with status 130, the lines decided printed and no file cut short
# or temporary file left; a file-size limit, a full disk and a closed output end in a message and
# status 2 (a report in the dialogue) instead of the end of the process.
#   process_faults.sh PROGRAM EXAMPLES
set -uo pipefail
program=$1
examples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
expect_status() {  # expect_status WHAT WANTED GOT
    [ "$2" = "$3" ] || fail "$1: status $3, not $2"
}

# Enough sentences that a run takes a while: every example, many times over.
for _ in $(seq 1 150); do cat "$examples"/*.txt; done >"$work/corpus.txt"
sentences=$(grep -c '^\\name' "$work/corpus.txt")

# Waits up to 20 s until the file has a line; false when it never gets one.
wait_for_line() {
    for _ in $(seq 1 400); do
        [ -s "$1" ] && return 0
        sleep 0.05
    done
    return 1
}

# Every sentence has all its files or none; no temporary file is left.
check_sets() {  # check_sets WHAT FOLDER
    local what=$1 folder=$2
    if ls -A "$folder" | grep -q '\.tmp$'; then fail "$what: temporary files left"; fi
    local stem
    # The certificate of stem@n is stem_n.v, a name that Coq accepts.
    for stem in $(ls "$folder" | grep -v '\.v$' | sed 's/\.[a-z]*$//' | sort -u); do
        [ -s "$folder/$(printf %s "$stem" | tr -c 'A-Za-z0-9_' _).v" ] ||
            fail "$what: the certificate of $stem missing or empty"
        for extension in json txt det; do
            [ -s "$folder/$stem.$extension" ] || fail "$what: $stem.$extension missing or empty"
        done
        if grep -q '"does not hold"' "$folder/$stem.json" && [ ! -s "$folder/$stem.dot" ]; then
            fail "$what: $stem.dot missing"
        fi
    done
}

# The sets are whole, and the sentences that have them are those whose lines were printed.
check_files() {  # check_files WHAT FOLDER OUTPUT
    local what=$1 folder=$2 output=$3
    check_sets "$what" "$folder"
    local printed
    printed=$(wc -l <"$output")
    [ "$printed" -ge 1 ] || fail "$what: nothing printed"
    [ "$printed" -lt "$sentences" ] || fail "$what: the run was not interrupted"
    [ -s "$folder/corpus@$printed.json" ] || fail "$what: sentence $printed printed, its files missing"
    # And no sentence that was not printed has any.
    local unprinted
    unprinted=$(ls "$folder" | sed -n 's/^corpus@\([0-9]*\)\..*/\1/p' | awk -v p="$printed" '$1 > p' | head -1)
    [ -z "$unprinted" ] || fail "$what: sentence $unprinted has files, its line was not printed"
}

"$program" check -j 2 "$work/corpus.txt" >"$work/whole.out"
for signal in INT TERM HUP; do
    out=$work/$signal
    mkdir "$out"
    # A job in the background of a script ignores SIGINT unless told otherwise.
    env --default-signal=INT "$program" check -j 2 --evidence "$out/files" --details A --details-dir "$out/files" \
        "$work/corpus.txt" >"$out/lines" 2>"$out/err" &
    pid=$!
    wait_for_line "$out/lines" || fail "$signal: no line in 20 s"
    kill -s "$signal" "$pid"
    wait "$pid"
    expect_status "SIG$signal" 130 $?
    # Said by the program, not by a shell that saw it killed.
    grep -qx 'lattice-horn check: interrupted' "$out/err" || fail "SIG$signal: not said"
    # What is printed is what the whole run prints first, line for line.
    head -n "$(wc -l <"$out/lines")" "$work/whole.out" | cmp -s - "$out/lines" ||
        fail "SIG$signal: the lines printed are not the first lines of the whole run"
    check_files "SIG$signal" "$out/files" "$out/lines"
done

# An interrupt while standard input keeps the reader waiting: every sentence that came is decided
# and printed while the pipe stays open (with several jobs too, which hand on blocks of the
# stream), and is still printed after the interrupt.
for jobs in 1 2; do
    rm -f "$work/pipe" "$work/piped"
    mkfifo "$work/pipe"
    sleep 60 >"$work/pipe" &
    holder=$!
    env --default-signal=INT "$program" check -j "$jobs" - <"$work/pipe" >"$work/piped" 2>"$work/piped.err" &
    pid=$!
    cat "$examples/join-bound.txt" "$examples/modular-law.txt" "$examples/join-bound.txt" \
        "$examples/modular-law.txt" "$examples/join-bound.txt" >"$work/pipe" &
    for _ in $(seq 1 400); do
        [ -s "$work/piped" ] && [ "$(wc -l <"$work/piped")" -ge 5 ] && break
        sleep 0.05
    done
    [ "$(wc -l <"$work/piped")" -ge 5 ] || fail "stdin, -j $jobs: the sentences sent were not all decided in 20 s"
    kill -s INT "$pid"
    wait "$pid"
    expect_status "SIGINT while reading standard input, -j $jobs" 130 $?
    grep -qx 'lattice-horn check: interrupted' "$work/piped.err" || fail "stdin, -j $jobs: not said"
    [ "$(wc -l <"$work/piped")" -eq 5 ] || fail "stdin, -j $jobs: the decided lines were not printed"
    kill "$holder" 2>/dev/null
    wait "$holder" 2>/dev/null
done

# An interrupt stops any read: of a file that never ends, of a FIFO that has no writer yet (its
# opening would wait) or whose writer sends nothing, of standard input that never ends.
# True once the process catches the signal (its bit in the SigCgt mask of /proc/PID/status); false
# when it does not within 20 s.
catches_signal() {  # catches_signal PID SIGNAL
    local number mask
    number=$(kill -l "$2")
    for _ in $(seq 1 400); do
        mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$1/status" 2>/dev/null || true)
        if [ -n "$mask" ] && (((0x$mask >> (number - 1)) & 1)); then return 0; fi
        sleep 0.05
    done
    return 1
}
stops_when_interrupted() {  # stops_when_interrupted WHAT SIGNAL COMMAND...
    local what=$1 signal=$2
    shift 2
    env --default-signal=INT "$@" >"$work/stops.out" 2>"$work/stops.err" &
    local pid=$!
    # A signal sent before the program catches it would kill it unsaid: on a loaded machine the
    # start may take longer than any fixed pause, so wait until its handler is in place.
    catches_signal "$pid" "$signal" || fail "$what: SIG$signal not caught within 20 s of the start"
    sleep 0.3
    kill -s "$signal" "$pid"
    # The bound is generous for a loaded machine; a read that the interrupt misses never ends.
    for _ in $(seq 1 400); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$pid" 2>/dev/null; then
        fail "$what: still reading 20 s after SIG$signal"
        kill -s KILL "$pid"
    fi
    wait "$pid"
    expect_status "$what, SIG$signal" 130 $?
    grep -qx 'lattice-horn check: interrupted' "$work/stops.err" || fail "$what: not said"
}
mkfifo "$work/silent" "$work/unopened"
sleep 60 >"$work/silent" &
silent_writer=$!
for signal in INT TERM; do
    stops_when_interrupted "/dev/zero" "$signal" "$program" check /dev/zero
    stops_when_interrupted "/dev/zero, -j 2" "$signal" "$program" check -j 2 /dev/zero
    stops_when_interrupted "a FIFO without a writer" "$signal" "$program" check "$work/unopened"
    stops_when_interrupted "a silent FIFO" "$signal" "$program" check -j 2 "$work/silent"
    stops_when_interrupted "standard input from /dev/zero" "$signal" \
        sh -c 'exec "$0" check - </dev/zero' "$program"
    # Some 14,000 lattices, each tried with every assignment: minutes without the interrupt.
    stops_when_interrupted "every countermodel up to 10 elements" "$signal" \
        "$program" check --countermodels 10 -e 'x*(y+z)*(u+v) <= x*y + x*z + u*v*w + t'
done
kill "$silent_writer" 2>/dev/null
wait "$silent_writer" 2>/dev/null

# An output pipe closed by its reader stops the run at the first write that fails, whether
# SIGPIPE is ignored or not: status 2, said, and the files of the lines that were written whole.
for case in "default 2" "ignored 1"; do
    read -r sigpipe jobs <<<"$case"
    out=$work/pipe-$sigpipe
    mkdir "$out"
    (
        [ "$sigpipe" = ignored ] && trap '' PIPE
        "$program" check -j "$jobs" --evidence "$out/files" --details A --details-dir "$out/files" \
            "$work/corpus.txt" 2>"$out/err" | head -n 1 >"$out/lines"
        echo "${PIPESTATUS[0]}" >"$out/status"
    )
    expect_status "a closed output pipe, SIGPIPE $sigpipe" 2 "$(cat "$out/status")"
    grep -qx 'lattice-horn check: the output cannot be written' "$out/err" ||
        fail "a closed output pipe, SIGPIPE $sigpipe: not said"
    [ "$(ls "$out/files" | grep -c '\.json$')" -lt $((sentences / 2)) ] ||
        fail "a closed output pipe, SIGPIPE $sigpipe: the run went on naming files"
    # The summary counts the sentences decided: not all of them.
    decided=$(sed -n 's/^\([0-9,]*\) sentences: .*/\1/p' "$out/err" | tr -d ,)
    [ -n "$decided" ] && [ "$decided" -lt $((sentences / 2)) ] ||
        fail "a closed output pipe, SIGPIPE $sigpipe: the run went on deciding ($decided)"
    check_sets "a closed output pipe, SIGPIPE $sigpipe" "$out/files"
done

# A file-size limit: the output, a details file, the dialogue's details file.
(
    ulimit -f 1
    "$program" check "$work/corpus.txt" >"$work/limited.out" 2>"$work/limited.err"
)
expect_status "output past the file-size limit" 2 $?
grep -q 'the output cannot be written' "$work/limited.err" || fail "no message past the limit"
(
    ulimit -f 1
    "$program" check --details A --details-dir "$work/limited" "$examples/modular-law.txt" \
        >"$work/limited-details.out"
)
expect_status "details past the file-size limit" 2 $?
grep -q ': error: 75: the details file cannot be written$' "$work/limited-details.out" ||
    fail "details past the limit: $(cat "$work/limited-details.out")"
[ -z "$(ls -A "$work/limited")" ] || fail "a details file cut short was left"
# The console is a pipe, which the limit does not cover.
(
    ulimit -f 1
    printf '\n\n%s\nA\n%s\n\n' "$examples/modular-law.txt" "$work/dialogue.det" | "$program"
) | cat >"$work/dialogue.out"
expect_status "the dialogue past the file-size limit" 0 "${PIPESTATUS[0]}"
grep -q '75: the details file cannot be written' "$work/dialogue.out" ||
    fail "the dialogue gave no report 75"

# A full disk and a closed output.
if [ -w /dev/full ]; then
    "$program" check "$examples/join-bound.txt" >/dev/full 2>"$work/full.err"
    expect_status "output to a full disk" 2 $?
    grep -q 'the output cannot be written' "$work/full.err" || fail "no message for a full disk"
fi
# Every command's answer, the help and the version too.
if [ -w /dev/full ]; then
    "$program" check --evidence "$work/full-evidence" "$examples/join-bound.txt" >/dev/null
    for asked in "--help" "--version" "convert x<=y" \
        "verify $examples/join-bound.txt $work/full-evidence/join-bound.json"; do
        # shellcheck disable=SC2086
        "$program" $asked >/dev/full 2>"$work/full.err"
        expect_status "$asked to a full disk" 2 $?
        grep -q 'the output cannot be written' "$work/full.err" || fail "$asked: no message for a full disk"
    done
fi
"$program" check "$examples/join-bound.txt" >&- 2>"$work/closed.err"
expect_status "a closed output" 2 $?
grep -q 'the output cannot be written' "$work/closed.err" || fail "no message for a closed output"

[ "$failures" -eq 0 ] || exit 1
echo "all process faults handled"

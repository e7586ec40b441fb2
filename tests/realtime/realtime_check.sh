#!/usr/bin/env bash
# ombi --script --real-time: a scenario's pause takes its time on the host's clock and none
# on the virtual one, and --real-time without --script is a usage error of one line.
#   tests/realtime/realtime_check.sh OMBI
set -uo pipefail
ombi=$1
here=$(cd "$(dirname "$0")" && pwd)
scenario=$here/wait_1000.scn
pause_ms=1000
# Generous: a loaded 2-core machine may start the program slowly.
slack_ms=3000
failed=0

fail() {
    echo "FAIL: $*"
    failed=1
}
elapsed_ms() {
    local start end
    start=$(date +%s%N)
    "$@" >"$work/out.txt" 2>"$work/err.txt"
    status=$?
    end=$(date +%s%N)
    ms=$(((end - start) / 1000000))
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

elapsed_ms "$ombi" --script "$scenario" --real-time
[ "$status" -eq 0 ] || fail "real time: exit $status: $(tail -3 "$work/out.txt")"
[ "$ms" -ge "$pause_ms" ] || fail "real time: a pause of $pause_ms ms took $ms ms"
[ "$ms" -lt $((pause_ms + slack_ms)) ] || fail "real time: a pause of $pause_ms ms took $ms ms"

elapsed_ms "$ombi" --script "$scenario"
[ "$status" -eq 0 ] || fail "virtual time: exit $status: $(tail -3 "$work/out.txt")"
[ "$ms" -lt "$pause_ms" ] || fail "virtual time: a pause of $pause_ms ms took $ms ms of wall time"

for args in "--real-time" "--list --real-time" "--real-time --machine $scenario"; do
    # shellcheck disable=SC2086 # the options are split on purpose
    elapsed_ms "$ombi" $args
    [ "$status" -eq 2 ] || fail "ombi $args: exit $status, not 2"
    [ "$(wc -l <"$work/err.txt")" -eq 1 ] || fail "ombi $args: not one line: $(cat "$work/err.txt")"
    [ ! -s "$work/out.txt" ] || fail "ombi $args: printed $(cat "$work/out.txt")"
done
exit "$failed"

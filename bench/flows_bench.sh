#!/usr/bin/env bash
# What a flow costs beyond its pauses: runs the login, wrong-password, change-password and
# device-change scenarios of both families on the host's clock (ombi --script --real-time)
# and prints, for each, its wall time divided by the machine time the same scenario takes
# on the virtual clock. The virtual time is the stamp of the transcript's last entry: the
# program's windows go when the script ends, so that is when the scenario is over.
#   bench/flows_bench.sh [OMBI]
# Exits non-zero when a ratio is over the goal or a scenario does not pass in both clocks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
ombi=${1:-$root/build/ombi}
goal=1.02
# NAME (tests/scenarios/NAME.scn) or NAME:OS (a file of several systems, on one of them)
scenarios=(
    login_ok_nt login_ok_me
    login_wrong:2000 login_wrong:98
    chpw_locked:2000 chpw_locked:98
    main_devicechange_nt main_devicechange_98
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now_ns() { date +%s%N; }
# The transcript without its time stamps: what happened, in order.
events() { sed -E 's/^[0-9]+ //' "$1"; }
last_stamp() { grep -E '^[0-9]+ ' "$1" | grep -Ev '^[0-9]+ passed, [0-9]+ failed$' | tail -1 | cut -d' ' -f1; }

over=0
for name in "${scenarios[@]}"; do
    file=${name%%:*}
    os=
    [ "$file" = "$name" ] || os=${name#*:}
    scn=(--script "$root/tests/scenarios/$file.scn" ${os:+--os "$os"})
    if ! "$ombi" "${scn[@]}" >"$work/virtual.txt"; then
        echo "$name: fails on the virtual clock:" >&2
        tail -5 "$work/virtual.txt" >&2
        over=1
        continue
    fi
    virtual_ms=$(last_stamp "$work/virtual.txt")
    start=$(now_ns)
    if ! "$ombi" "${scn[@]}" --real-time >"$work/real.txt"; then
        echo "$name: fails on the real clock:" >&2
        grep -E '^(FAIL|ERROR)' "$work/real.txt" >&2 || tail -5 "$work/real.txt" >&2
        over=1
        continue
    fi
    wall_ms=$((($(now_ns) - start) / 1000000))
    same="same events"
    if ! cmp -s <(events "$work/virtual.txt") <(events "$work/real.txt"); then
        same="OTHER EVENTS than on the virtual clock"
        over=1
    fi
    ratio=$(awk -v w="$wall_ms" -v v="$virtual_ms" 'BEGIN { printf "%.3f", w / v }')
    verdict=ok
    if awk -v r="$ratio" -v g="$goal" 'BEGIN { exit !(r > g) }'; then
        verdict="OVER the goal"
        over=1
    fi
    printf '%-22s virtual %6d ms  wall %6d ms  ratio %s  %s, %s\n' "$name" "$virtual_ms" \
        "$wall_ms" "$ratio" "$same" "$verdict"
done
echo "goal: ratio at most $goal; load average $(cut -d' ' -f1 /proc/loadavg)"
if [ "$over" -ne 0 ]; then
    echo "flows_bench: over the goal or a scenario failed"
    exit 1
fi

#!/usr/bin/env bash
# --json through the real binary on simulated PCs of both families, read back by python3's
# own JSON parser: the listing's schema, texts with quotes, control characters and Chinese
# in it, a command's result; standard output holds nothing but the result.
# usage: json_output.sh OMBI
set -u
ombi=$1
if ! command -v python3 >/dev/null 2>&1; then
    echo "SKIP: python3 is not installed (scripts/deps.sh --tests installs it)"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# parsed FILE: one line a disk (or the result), from python3's reading of the file.
parsed() {
    python3 - "$1" <<'PY'
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
if "disks" in d:
    print("problem=%r" % d["problem"])
    for k in d["disks"]:
        print(";".join("%s=%r" % (n, k[n]) for n in ("serial", "devices", "drives",
              "mount_points", "state", "wrong_passwords", "locked_out", "hint", "problem")))
else:
    print(";".join("%s=%r" % (n, d[n]) for n in ("command", "status", "result", "disk",
          "message")))
PY
}

tab=$'\t'
esc=$'\e'
for os in 2000 98; do
    printf '%s\n' "machine os=$os lang=zh-tw" \
        "disk a serial=1a2b3c4d units=2 letters=E,F password=\"pw\" hint=\"say \\\"hi\\\" ${tab}${esc}[2J \\\\\" failed=3" \
        'disk b serial=5e6f7a8b units=1 letters=G password="pw" locked=no hint="寵物"' \
        'disk c serial=9c0d1e2f units=1 letters=H' 'plug a' 'plug b' 'plug c' >"$work/pc.scn"
    "$ombi" --machine "$work/pc.scn" disks --json >"$work/out" 2>"$work/err"
    status=$?
    want="problem=None
serial='1a2b3c4d';devices=[];drives=['E:', 'F:'];mount_points=[];state='locked';wrong_passwords=3;locked_out=True;hint='say \"hi\" \\t\\x1b[2J \\\\';problem=None
serial='5e6f7a8b';devices=[];drives=['G:'];mount_points=[];state='unlocked';wrong_passwords=0;locked_out=False;hint='寵物';problem=None
serial='9c0d1e2f';devices=[];drives=['H:'];mount_points=[];state='no_password';wrong_passwords=0;locked_out=False;hint='';problem=None"
    got=$(parsed "$work/out")
    if [ "$status" -ne 0 ] || [ "$got" != "$want" ] || [ -s "$work/err" ]; then
        fail "disks --json on $os -> status $status: $got / $(cat "$work/out" "$work/err")"
    fi

    # A command's result: only the JSON on standard output, the hint before the prompt and
    # the message on standard error.
    printf 'xx\n' | "$ombi" --machine "$work/pc.scn" unlock --json G: >"$work/out" 2>"$work/err"
    status=$?
    got=$(parsed "$work/out")
    want="command='unlock';status=0;result='done';disk={'serial': '5e6f7a8b', 'devices': [], 'drives': ['G:']};message='序號 5e6f7a8b, G: 已經解鎖。'"
    if [ "$status" -ne 0 ] || [ "$got" != "$want" ]; then
        fail "unlock --json on $os -> status $status: $got"
    fi
    printf 'pw\n' | "$ombi" --machine "$work/pc.scn" unlock --json E: >"$work/out" 2>"$work/err"
    status=$?
    got=$(parsed "$work/out")
    if [ "$status" -ne 4 ] || ! grep -q "^command='unlock';status=4;result='locked_out'" <<<"$got" ||
        ! [ -s "$work/err" ]; then
        fail "unlock --json of a locked-out disk on $os -> status $status: $got / $(cat "$work/err")"
    fi
    "$ombi" --machine "$work/pc.scn" lock --json Q: >"$work/out" 2>/dev/null
    status=$?
    got=$(parsed "$work/out")
    if [ "$status" -ne 2 ] || ! grep -q "result='bad_usage';disk=None" <<<"$got"; then
        fail "lock --json of no disk on $os -> status $status: $got"
    fi
done

# Without --json too, the hint is no part of the output, and --quiet drops it.
printf 'machine os=xp\ndisk d serial=1a2b3c4d units=1 letters=E password="pw" hint="pet"\nplug d\n' \
    >"$work/hint.scn"
out=$(printf 'pw\n' | "$ombi" --machine "$work/hint.scn" unlock E: 2>"$work/err")
if [ "$out" != "Unlocked serial 1a2b3c4d, E:." ] || ! grep -q '^Hint : pet$' "$work/err"; then
    fail "unlock: output '$out', errors $(cat "$work/err")"
fi
printf 'pw\n' | "$ombi" --machine "$work/hint.scn" unlock --quiet E: >/dev/null 2>"$work/err"
if [ -s "$work/err" ]; then
    fail "unlock --quiet still said: $(cat "$work/err")"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "--json parses and holds what the disks are; only the result on standard output"

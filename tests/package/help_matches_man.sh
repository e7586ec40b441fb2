#!/usr/bin/env bash
# The manual page and the help agree: every option that `ombi --help` and the disk
# commands' --help list is in ombi(1) as man shows it, and the page shows no option that
# the help does not list (its examples, which run other programs too, aside). Both pages render without a warning of man or groff.
#   help_matches_man.sh OMBI OMBI.1 [OMBI-SCENARIO.5]
set -u
ombi=$1
page=$2
failures=0

# Options as words: "--name" or "-x", not the hyphen inside a word ("zh-tw").
options() {
    grep -oE '(^|[^[:alnum:]-])--?[[:alpha:]][[:alnum:]-]*' | sed -E 's/^[^-]*//; s/-+$//' | sort -u
}

warnings=$(mktemp)
trap 'rm -f "$warnings"' EXIT
render() { # PAGE: the page as a person reads it, on one long line a paragraph
    LC_ALL=C.UTF-8 MANWIDTH=1000 man --warnings -E UTF-8 -l "$1" 2>"$warnings"
}
# Runs in this shell (not in a command substitution) so that the count holds.
check_warnings() { # PAGE
    if [ -s "$warnings" ]; then
        echo "FAIL: man --warnings -l $1 warns:"
        cat "$warnings"
        failures=$((failures + 1))
    fi
}

if ! command -v man >/dev/null 2>&1; then
    echo "SKIP: man is not installed (scripts/deps.sh --tests installs man-db)"
    exit 77
fi

help=$("$ombi" --help) || {
    echo "FAIL: ombi --help failed"
    exit 1
}
for command in disks unlock lock passwd; do
    help+=$'\n'$("$ombi" "$command" --help) || {
        echo "FAIL: ombi $command --help failed"
        exit 1
    }
done
shown=$(render "$page" | sed '/^EXAMPLES$/,$d')
check_warnings "$page"
for extra in "${@:3}"; do
    render "$extra" >/dev/null
    check_warnings "$extra"
done

in_help=$(options <<<"$help")
in_man=$(options <<<"$shown")
missing=$(comm -23 <(echo "$in_help") <(echo "$in_man"))
unknown=$(comm -13 <(echo "$in_help") <(echo "$in_man"))
if [ -n "$missing" ]; then
    echo "FAIL: in --help but not in the manual page:" $missing
    failures=$((failures + 1))
fi
if [ -n "$unknown" ]; then
    echo "FAIL: in the manual page but not in --help:" $unknown
    failures=$((failures + 1))
fi
if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "the manual page and the help list the same options:" $in_help

#!/usr/bin/env bash
# A scenario file of tests/scenarios on the Wine ground: Ombi.exe under Wine, in a virtual
# X server and a prefix of its own, with the scenario's machine in the `ombi` process
# (`ombi --script FILE --ground wine`). Lines the ground cannot carry out are reported as
# skipped, never passed.
#   wine_scenario.sh prepare TEMPLATE         boots the Wine prefix the runs copy (once)
#   wine_scenario.sh run OMBI OMBI_EXE TEMPLATE SCENARIO [OS]
#                                             (OS: the system of a file that names several)
# Skips (77) when wine or xvfb-run is missing; a missing Ombi.exe or stand-in fails.
set -u

skip_without_wine() {
    for tool in wine wineboot wineserver xvfb-run; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool is not installed (scripts/deps.sh --windows installs it)"
            exit 77
        fi
    done
}

# Two virtual servers started at the same moment may pick the same number; the loser tries
# again.
in_x() {
    local log status attempt
    log=$(mktemp)
    for attempt in 1 2 3; do
        xvfb-run -a -s "-screen 0 1024x768x24" "$@" 2>&1 | tee "$log"
        status=${PIPESTATUS[0]}
        if ! grep -q "Xvfb failed to start" "$log"; then
            rm -f "$log"
            return "$status"
        fi
        echo "(the virtual X server did not start; attempt $attempt)"
        sleep 2
    done
    rm -f "$log"
    return 1
}

case ${1:-} in
prepare)
    skip_without_wine
    template=$2
    stamp="$template/.ombi-wine-version"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$(wine --version)" ] && [ -f "$template/system.reg" ]; then
        echo "the Wine prefix in $template is ready"
        exit 0
    fi
    rm -rf "$template"
    mkdir -p "$template"
    export WINEPREFIX="$template" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    in_x wineboot -i >/dev/null
    wineserver -w
    [ -f "$template/system.reg" ] || { echo "FAIL: wineboot made no prefix in $template"; exit 1; }
    wine --version >"$stamp"
    echo "the Wine prefix in $template is ready"
    ;;
run)
    skip_without_wine
    ombi=$2 exe=$3 template=$4 scenario=$5 os=${6:-}
    if [ ! -f "$exe" ]; then
        echo "FAIL: $exe is missing (scripts/build-windows builds it)"
        exit 1
    fi
    OMBI_WINE_TEMPLATE="$template" in_x "$ombi" --script "$scenario" ${os:+--os "$os"} \
        --ground wine --exe "$exe"
    ;;
*)
    echo "usage: $0 prepare TEMPLATE | run OMBI OMBI_EXE TEMPLATE SCENARIO [OS]" >&2
    exit 2
    ;;
esac

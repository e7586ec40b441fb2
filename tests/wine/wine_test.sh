#!/usr/bin/env bash
# Ombi.exe, the build for real Windows, under Wine in a virtual X server and a fresh Wine
# prefix, checked as a person would see it: the main window "Ombi" appears and is centred,
# its notification-area icon is there, a second Ombi.exe ends at once, the "SerialKey"
# setting exists, the screenshot shows the window's layout (caption, picture, three
# buttons), and the close box ends the process and empties "SerialKey". Wine's disks are
# none of ours, so the window shows the no-disk state. With the family "98" Wine plays
# Windows 98: the program takes its 9x path (the ASPI library) and must come to the same
# state, without a crash; "nt" is Windows XP, which takes the NT path (the setup library's
# device interfaces). With "zh-tw" Wine plays Windows XP in Traditional Chinese, and
# Windows' own resource lookup must pick the Chinese pictures.
#   wine_test.sh nt|98|zh-tw OMBI_EXE CHECKER SOURCE_ROOT
# Skips (77) only when wine or xvfb-run is missing. OMBI_WINE_SCREENSHOT=FILE.png keeps the
# window's picture (docs/ombi-wine.png is made that way).
set -u

if [ "${1:-}" != --inside ]; then
    if [ $# -ne 4 ]; then
        echo "usage: $0 nt|98|zh-tw OMBI_EXE CHECKER SOURCE_ROOT" >&2
        exit 2
    fi
    for tool in wine xvfb-run; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool is not installed (scripts/deps.sh --tests --windows installs it)"
            exit 77
        fi
    done
    for tool in xdotool xwd; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "FAIL: $tool is not installed (scripts/deps.sh --tests --windows installs it)"
            exit 1
        fi
    done
    if [ ! -f "$2" ]; then
        echo "FAIL: $2 is missing (scripts/build-windows builds it)"
        exit 1
    fi
    # Two virtual servers started at the same moment may pick the same number; the loser
    # tries again.
    log=$(mktemp)
    trap 'rm -f "$log"' EXIT
    for attempt in 1 2 3; do
        xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside "$@" 2>&1 | tee "$log"
        status=${PIPESTATUS[0]}
        grep -q "Xvfb failed to start" "$log" || exit "$status"
        echo "(the virtual X server did not start; attempt $attempt)"
        sleep 2
    done
    exit 1
fi

shift
family=$1
exe=$(realpath "$2")
checker=$(realpath "$3")
root=$(realpath "$4")

bitmaps=en
case $family in
nt | 98) ;;
zh-tw)
    bitmaps=zh-TW
    # Wine takes the user's language from the locale; the host need not have it built.
    export LC_ALL=zh_TW.UTF-8 LANG=zh_TW.UTF-8 2>/dev/null
    ;;
*)
    echo "unknown family $family" >&2
    exit 2
    ;;
esac

failures=0
check() { # check CONDITION-STATUS TEXT
    if [ "$1" -eq 0 ]; then
        echo "ok: $2"
    else
        echo "FAIL: $2"
        failures=$((failures + 1))
    fi
}
now_ms() { date +%s%3N; }

work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT

start=$(now_ms)
wineboot -i >/dev/null 2>&1
wineserver -w
echo "Wine prefix ready in $(($(now_ms) - start)) ms"
# No window manager runs in the virtual server: Wine draws the captions itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
# The version the run names: without one Wine plays Windows 7, and the program would take
# neither family's path as it does on the systems it is built for.
if [ "$family" = 98 ]; then
    wine reg add 'HKCU\Software\Wine' /v Version /d win98 /f >/dev/null 2>&1
else
    wine reg add 'HKCU\Software\Wine' /v Version /d winxp /f >/dev/null 2>&1
fi

# The program's working directory, where its companion tools would sit.
mkdir "$work/run"
cp "$exe" "$work/run/Ombi.exe"
cd "$work/run" || exit 1

# The window exists from its creation on; Wine maps it once it is on the screen.
main_window() { xdotool search --name '^Ombi$' 2>/dev/null | head -1; }
tray_window() { xdotool search --onlyvisible --name '^Wine System Tray$' 2>/dev/null | head -1; }
setting() { wine reg query 'HKCU\Software\Velta\Ombi' /v SerialKey 2>/dev/null | tr -d '\r'; }

# Wine names every library the process loads: the 9x path loads the ASPI library.
WINEDEBUG=-all,+loaddll wine Ombi.exe 2>"$work/libraries.log" &
pid=$!

# The window is created and parked off-screen; its timer centres it a second later.
window=""
deadline=$(($(now_ms) + 60000))
while [ -z "$window" ] && [ "$(now_ms)" -lt $deadline ] && kill -0 $pid 2>/dev/null; do
    sleep 0.1
    window=$(main_window)
done
appeared=$(now_ms)
check $([ -n "$window" ]; echo $?) "the main window \"Ombi\" is created"
if [ -z "$window" ]; then
    exit 1
fi
screen_w=1024
screen_h=768
centred=1
while [ "$(now_ms)" -lt $((appeared + 10000)) ]; do
    eval "$(xdotool getwindowgeometry --shell "$window")"
    if [ $((X - (screen_w - WIDTH) / 2)) -ge -1 ] && [ $((X - (screen_w - WIDTH) / 2)) -le 1 ] &&
        [ $((Y - (screen_h - HEIGHT) / 2)) -ge -1 ] && [ $((Y - (screen_h - HEIGHT) / 2)) -le 1 ]; then
        centred=0
        break
    fi
    sleep 0.1
done
delay=$(($(now_ms) - appeared))
check $centred "the window is centred on the screen ($WIDTH x $HEIGHT at $X,$Y)"
check $([ $delay -ge 500 ]; echo $?) "it came there by its timer, $delay ms after it was created"
check $([ -n "$(xdotool search --onlyvisible --name '^Ombi$')" ]; echo $?) "the window is visible"
# Let the first painting settle before the picture is taken.
sleep 1

check $([ -n "$(tray_window)" ]; echo $?) "the notification area holds an icon"

before=$(now_ms)
timeout 30 wine Ombi.exe
second=$?
check $([ $second -eq 0 ] && [ $(($(now_ms) - before)) -lt 15000 ]; echo $?) \
    "a second Ombi.exe ends at once with exit code 0 (status $second, $(($(now_ms) - before)) ms)"
check $([ "$(xdotool search --onlyvisible --name '^Ombi$' | wc -l)" -eq 1 ]; echo $?) \
    "the first instance's window is still the only one"

setting | grep -qE 'SerialKey[[:space:]]+REG_SZ'
check $? "HKCU\\Software\\Velta\\Ombi holds \"SerialKey\""

xwd -root -silent -out "$work/screen.xwd"
"$checker" "$root/res/bitmaps/$bitmaps" "$work/screen.xwd" "$X" "$Y" "$WIDTH" "$HEIGHT" \
    "${OMBI_WINE_SCREENSHOT:-$work/window.png}"
check $? "the screenshot shows the main window's layout in the no-disk state"

# A value the running program did not write: only the close path can empty it now.
wine reg add 'HKCU\Software\Velta\Ombi' /v SerialKey /d 1a2b3c4d /f >/dev/null 2>&1
# The close box, at the right end of the caption bar that Wine draws.
xdotool mousemove $((X + WIDTH - 12)) $((Y + 11)) click 1
deadline=$(($(now_ms) + 20000))
while kill -0 $pid 2>/dev/null && [ "$(now_ms)" -lt $deadline ]; do
    sleep 0.1
done
if kill -0 $pid 2>/dev/null; then
    check 1 "the close box ends the process"
    exit 1
fi
wait $pid
check $? "the close box ends the process with exit code 0"
setting | grep -qE 'SerialKey[[:space:]]+REG_SZ[[:space:]]*$'
check $? "WM_CLOSE emptied \"SerialKey\" ($(setting | grep SerialKey | xargs))"
check $([ -z "$(tray_window)" ]; echo $?) "the notification-area icon went with the process"
if [ "$family" = 98 ]; then
    grep -qi 'wnaspi32' "$work/libraries.log"
    check $? "as Windows 98 the program loaded the ASPI library (WNASPI32.DLL)"
else
    ! grep -qi 'wnaspi32' "$work/libraries.log"
    check $? "as an NT system the program left the ASPI library alone"
fi

[ $failures -eq 0 ]

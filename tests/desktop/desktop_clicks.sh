#!/usr/bin/env bash
# The desktop window under a virtual X server, driven with the mouse and keyboard where a
# person would use them (xdotool): the upper half of each picture button starts its command,
# the dropped drive list takes a pick, a login opens the drive's folder window, the PC-lock
# tool's Unlock switches the padlock back, a caption drag moves a window, and the close box
# ends Ombi. Each state is awaited in the desktop's transcript (with a timeout, never a fixed
# pause), and screenshots taken with Print Screen are checked pixel by pixel.
#   desktop_clicks.sh OMBI CHECKER SOURCE_ROOT [SHOT_FOLDER]
# With SHOT_FOLDER the screenshots are kept there (for the README's pictures).
set -u
ombi=$1
checker=$2
root=$3
keep=${4:-}
for tool in xvfb-run xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (scripts/deps.sh --tests installs xvfb, xauth and xdotool)"
        exit 77
    fi
done

if [ "${OMBI_CLICKS_INNER:-}" != 1 ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$work/config" "$work/run" "$work/shots"
    chmod 700 "$work/run"
    OMBI_CLICKS_INNER=1 WORK="$work" xvfb-run -a -s "-screen 0 1400x900x24" \
        bash "$0" "$ombi" "$checker" "$root" || exit 1
    status=0
    "$checker" --clicks "$root/res/bitmaps/en" "$work/shots/shot-1.png" \
        "$work/shots/shot-2.png" "$work/shots/shot-3.png" "$work/shots/shot-4.png" || status=1
    if [ -n "$keep" ]; then
        cp "$work"/shots/*.png "$keep"/
    fi
    exit $status
fi

# ---- Inside the virtual X server -------------------------------------------------------------
transcript="$WORK/transcript.txt"
: >"$transcript"
# Under LeakSanitizer, what the system's libraries keep is not reported.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/lsan.supp"
XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/run" OMBI_TRANSCRIPT_FILE="$transcript" \
    OMBI_SCREENSHOT_DIR="$WORK/shots" "$ombi" >"$WORK/ombi.log" 2>&1 &
pid=$!

fail() {
    echo "FAIL: $1"
    echo "--- transcript (last lines)"
    tail -n 30 "$transcript"
    echo "--- ombi's output"
    cat "$WORK/ombi.log"
    kill "$pid" 2>/dev/null
    exit 1
}

# Waits until the transcript holds a line with this text (a loaded machine may be slow).
await() {
    local deadline=$((SECONDS + 60))
    until grep -qF -- "$1" "$transcript"; do
        if ((SECONDS > deadline)); then
            fail "no \"$1\" in the transcript"
        fi
        if ! kill -0 "$pid" 2>/dev/null; then
            fail "ombi ended while waiting for \"$1\""
        fi
        sleep 0.1
    done
}

# Counts the lines with this text, to wait for the next one.
count() {
    grep -cF -- "$1" "$transcript"
}

await_more() {
    local text=$1 before=$2 deadline=$((SECONDS + 60))
    until (($(count "$text") > before)); do
        ((SECONDS > deadline)) && fail "no further \"$text\" in the transcript"
        sleep 0.1
    done
}

await 'window moved "Ombi" to 343,250'
window=$(xdotool search --sync --name "Ombi - simulated PC" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
if [ "$WIDTH" != 1264 ] || [ "$HEIGHT" != 768 ]; then
    fail "the desktop window is ${WIDTH}x${HEIGHT}, not the simulated screen's 1264x768"
fi

# A point of the simulated screen, on the X screen.
at() {
    xdotool mousemove --sync $((X + $1)) $((Y + $2))
}
click() {
    at "$1" "$2"
    xdotool click 1
}
shot() {
    local n=$1
    at 200 600 # the pointer rests on the desktop, hovering over no button
    xdotool key Print
    local deadline=$((SECONDS + 30))
    until [ -s "$WORK/shots/shot-$n.png" ]; do
        ((SECONDS > deadline)) && fail "screenshot $n was not written"
        sleep 0.1
    done
}

# Ombi's main window sits at 343,250; its client area starts 3 and 21 pixels in. The picture
# buttons are 93 x 94 at 22,108 (PC lock), 112,108 (format) and 219,108 (login): a person
# clicks their upper half, the round picture.
client_x=346
client_y=271
button_y=$((client_y + 108 + 30))

# Login opens the login dialog; Escape closes it.
click $((client_x + 219 + 46)) $button_y
await 'window shown "Login"'
xdotool key Escape
await 'window destroyed "Login"'

# Format starts the format tool, which shows its window.
click $((client_x + 112 + 46)) $button_y
await 'window shown "Dravmor Format"'

# PC Lock starts the PC-lock tool: its window opens and the padlock closes.
click $((client_x + 22 + 46)) $button_y
await 'window shown "Kestrun PC Lock"'
await 'tells Ombi: pc locked'
shot 1
# Its Unlock button (the tool's window at 712,24, client 3 and 21 pixels in, button at
# 92,62 of 75 x 24) switches the padlock back.
click $((715 + 92 + 37)) $((45 + 62 + 12))
await 'tells Ombi: pc unlocked'
shot 2

# The drive list drops down with a click on its field (80,73) and takes a pick of its second
# item, unit 0's drive F:, where the login is not offered.
flushes=$(count 'reg flush HKCU\Software\Velta\Ombi')
click $((client_x + 80 + 100)) $((client_y + 73 + 10))
click $((client_x + 80 + 100)) $((client_y + 73 + 21 + 14 + 7))
await_more 'reg flush HKCU\Software\Velta\Ombi' "$flushes"
shot 3
# Back to E:, then the login: the password typed, Enter, and the drive's folder window opens.
click $((client_x + 80 + 100)) $((client_y + 73 + 10))
click $((client_x + 80 + 100)) $((client_y + 73 + 21 + 7))
logins=$(count 'window shown "Login"')
click $((client_x + 219 + 46)) $button_y
await_more 'window shown "Login"' "$logins"
xdotool type --delay 50 secret
xdotool key Return
await 'window shown "Removable Disk (E:)" at 24,24'
await 'window destroyed "Login"'
shot 4

# The folder window's caption dragged 100 pixels right and 50 down.
at 150 36
xdotool mousedown 1
at 200 60
at 250 86
xdotool mouseup 1
await 'window moved "Removable Disk (E:)" to 124,74'

# The close box of Ombi's window (16 x 14, 2 pixels in from the caption's right end) ends it.
click 668 262
await 'window destroyed "Ombi"'
deadline=$((SECONDS + 30))
while kill -0 "$pid" 2>/dev/null; do
    ((SECONDS > deadline)) && fail "ombi did not end after its close box"
    sleep 0.1
done
wait "$pid" || fail "ombi ended with a failure"
exit 0

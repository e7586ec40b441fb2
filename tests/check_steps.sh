# What the check scripts share, sourced by them: a script is skipped (77) where a tool it
# needs is missing, fails at once where the thing it checks is, and otherwise runs every
# check, printing "ok: TEXT" or "FAIL: TEXT", and ends with `[ $failures -eq 0 ]`.

# require_tools HINT TOOL...: HINT says what installs the tools.
require_tools() {
    local hint=$1 tool
    shift
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool is not installed ($hint installs it)"
            exit 77
        fi
    done
}

# require_file FILE WHAT_MAKES_IT
require_file() {
    if [ ! -f "$1" ]; then
        echo "FAIL: $1 is missing ($2)"
        exit 1
    fi
}

failures=0
check() { # check STATUS TEXT
    if [ "$1" -eq 0 ]; then
        echo "ok: $2"
    else
        echo "FAIL: $2"
        failures=$((failures + 1))
    fi
}

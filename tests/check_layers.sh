#!/usr/bin/env bash
# Every folder of the program is a layer that includes headers only from the layers it may
# use; CMakeLists.txt links the libraries the same way. The product (app/, ui/, disk/) sees
# only the Windows-shaped headers of platform/win32 and platform/mfc, never the simulated
# machine or a front end. Prints every include that breaks a rule (file, line, the include,
# the rule) and fails; a folder with sources and no rule fails too, so none slips past.
#
# Usage: check_layers.sh [SOURCE_ROOT]
set -u
root=${1:-.}
cd "$root" || exit 2

# Folder: what it may include besides its own headers, as folders (any header in them) or
# single headers; "*" for anything. A file belongs to the longest folder with a rule that
# holds it.
rules='
app: ui disk res platform/mfc platform/win32
ui: disk res platform/mfc platform/win32
disk: platform/mfc platform/win32
res:
platform/mfc: platform/win32
platform/win32: platform/machine
platform/machine:
platform/host: platform/machine
# The software USB disk of the virtual-machine tests serves the controller model.
tools/usbdisk: platform/machine
# The Windows ground (the cross build): the SDK headers, which belong to no layer, the
# headers of platform/win32 that hold only what is ours, and the entry point that starts app.
platform/winsdk: app platform/win32
# The Win32 half of the Wine ground (stand-in libraries and the driver program inside
# Wine): the SDK headers, the ASPI request layout and the numbers the companion tools agree on.
platform/wineground: platform/win32/wnaspi32.h platform/machine/Companions.h
# The front ends see the window system only through the driver interface. What they share
# sits below all of them; the program layer (frontend/) chooses among them.
frontend/common:
frontend/cli: frontend/common disk res platform/mfc platform/machine platform/host
frontend/scenario: frontend/common platform/mfc/afxdriver.h platform/machine platform/host platform/win32/driver.h
frontend/tray: frontend/common platform/machine platform/win32/driver.h
frontend/desktop: frontend/common frontend/scenario frontend/tray platform/machine platform/host platform/win32/driver.h
frontend: frontend/common frontend/cli frontend/scenario frontend/desktop app platform/machine platform/host
# The resource compiler writes the table whose format restable.h holds.
tools: platform/win32/restable.h
# The icon converter reads the icon of the program with the resource compiler and writes it
# with the picture code of the desktop.
tools/icon: tools/rc frontend/desktop/Images.h frontend/desktop/Png.h
# Tests, benchmarks and fuzz targets reach into any layer.
tests: *
bench: *
fuzz: *
'

# Build folders (named build* or holding a CMake cache) carry generated sources of no layer.
prune=(-name '.*' -o -path './build*')
while IFS= read -r cache; do
    prune+=(-o -path "$(dirname "$cache")")
done < <(find . -mindepth 2 -maxdepth 3 -name CMakeCache.txt -not -path './build*')
sources=$(find . -mindepth 1 \( "${prune[@]}" \) -prune -o -type f \
    \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.inl' \) -print |
    sed 's#^\./##' | sort)

{
    printf '%s\n' "$sources" | sed 's/^/F /'
    printf '%s\n' "$sources" |
        xargs grep -nHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' | sed 's/^/I /'
} | awk -v rules="$rules" '
function parse(text, table,    lines, n, i, line, colon) {
    n = split(text, lines, "\n")
    for (i = 1; i <= n; i++) {
        line = lines[i]
        sub(/^[ \t]*#.*$/, "", line)
        colon = index(line, ":")
        if (colon == 0) continue
        table[substr(line, 1, colon - 1)] = substr(line, colon + 1)
    }
}
# The folder of `path` with an entry in `table`, or "".
function owner(path, table,    dir) {
    dir = path
    while (sub(/\/[^\/]*$/, "", dir)) {
        if (dir in table) return dir
    }
    return ""
}
function covered(header, entries,    list, n, i) {
    n = split(entries, list, " ")
    for (i = 1; i <= n; i++) {
        if (list[i] == "*" || header == list[i] || index(header, list[i] "/") == 1) return 1
    }
    return 0
}
BEGIN { parse(rules, may) }
$1 == "F" {
    path = substr($0, 3)
    if (owner(path, may) == "") {
        dir = path
        if (!sub(/\/[^\/]*$/, "", dir)) dir = "."
        if (!(dir in unruled)) order[++nUnruled] = dir
        unruled[dir] = 1
    }
    next
}
$1 == "I" {
    rest = substr($0, 3)
    file = substr(rest, 1, index(rest, ":") - 1)
    rest = substr(rest, length(file) + 2)
    line = substr(rest, 1, index(rest, ":") - 1)
    text = substr(rest, length(line) + 2)
    layer = owner(file, may)
    if (layer == "" || may[layer] ~ /^[ ]*\*[ ]*$/) next
    match(text, /[<"][^">]*[">]/)
    header = substr(text, RSTART + 1, RLENGTH - 2)
    # A header of the program is named by its path from the source root; anything else
    # (the C++ library, the host system, a header beside the file) belongs to no layer.
    if (owner(header, may) == "") next
    if (covered(header, layer " " may[layer])) next
    entries = may[layer]
    gsub(/^ +| +$/, "", entries)
    printf "%s:%s: #include \"%s\" breaks the rule: %s may include only %s\n", file, line,
        header, layer, (entries == "" ? "its own headers" : "its own headers and " entries)
    failed = 1
}
END {
    for (i = 1; i <= nUnruled; i++) {
        printf "%s: no layer rule covers this folder; add one to tests/check_layers.sh\n",
            order[i]
        failed = 1
    }
    if (failed) {
        print "layer rules broken"
        exit 1
    }
    print "layer rules hold"
}'

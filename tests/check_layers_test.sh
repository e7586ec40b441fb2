#!/usr/bin/env bash
# The layer check catches what it is there for: a copy of the source tree passes, then each
# forbidden include planted in the copy makes it fail and name the file, the line, the
# include and the rule.
#
# Usage: check_layers_test.sh SOURCE_ROOT
set -u
source_root=$(cd "${1:?source root}" && pwd)
check=$source_root/tests/check_layers.sh
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
for entry in "$source_root"/*; do
    case $(basename "$entry") in build*) continue ;; esac
    [ -f "$entry/CMakeCache.txt" ] && continue
    cp -r "$entry" "$copy/"
done

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

if ! out=$("$check" "$copy" 2>&1); then
    fail "the untouched tree breaks the rules:"
    echo "$out"
fi

# File to plant, the include it gets on its third line, what the report must say; an empty
# include leaves the file without one (a folder without a rule).
cases=(
    'app/Planted.cpp|"platform/machine/Machine.h"|app/Planted.cpp:3: #include "platform/machine/Machine.h" breaks the rule: app may include'
    'app/Planted.cpp|<platform/machine/Machine.h>|app/Planted.cpp:3: #include "platform/machine/Machine.h"'
    'ui/Planted.h|"frontend/scenario/ScenarioRunner.h"|ui/Planted.h:3: #include "frontend/scenario/ScenarioRunner.h" breaks the rule: ui may'
    'disk/Planted.cpp|"res/resource.h"|disk/Planted.cpp:3: #include "res/resource.h" breaks the rule: disk may'
    'disk/Planted.cpp|"ui/COmbiDlg.h"|breaks the rule: disk may include only its own headers and platform/mfc platform/win32'
    'platform/mfc/Planted.cpp|"disk/CDiskChannel.h"|platform/mfc/Planted.cpp:3: #include "disk/CDiskChannel.h" breaks the rule: platform/mfc may'
    'platform/mfc/Planted.cpp|"platform/machine/Machine.h"|breaks the rule: platform/mfc may'
    'platform/win32/Planted.cpp|"platform/mfc/CString.h"|breaks the rule: platform/win32 may'
    'platform/win32/Planted.cpp|"res/resource.h"|breaks the rule: platform/win32 may'
    'platform/machine/Planted.cpp|"platform/win32/windef.h"|breaks the rule: platform/machine may include only its own headers'
    'res/Planted.h|"platform/win32/windef.h"|breaks the rule: res may include only its own headers'
    'frontend/scenario/Planted.cpp|"platform/win32/winuser.h"|breaks the rule: frontend/scenario may'
    'frontend/Planted.cpp|"platform/win32/user/Desktop.h"|frontend/Planted.cpp:3: #include "platform/win32/user/Desktop.h"'
    'frontend/desktop/Planted.cpp|"platform/win32/window.h"|frontend/desktop/Planted.cpp:3: #include "platform/win32/window.h"'
    'frontend/desktop/Planted.cpp|"frontend/CommandLine.h"|breaks the rule: frontend/desktop may'
    'frontend/cli/Planted.cpp|"ui/CPasswordDialog.h"|frontend/cli/Planted.cpp:3: #include "ui/CPasswordDialog.h" breaks the rule: frontend/cli may'
    'frontend/common/Planted.h|"frontend/cli/DiskCommands.h"|breaks the rule: frontend/common may include only its own headers'
    'frontend/scenario/Planted.cpp|"frontend/desktop/Canvas.h"|breaks the rule: frontend/scenario may'
    'tools/rc/Planted.cpp|"platform/win32/windef.h"|breaks the rule: tools may'
    'newfolder/Planted.cpp||newfolder: no layer rule covers this folder'
)
for c in "${cases[@]}"; do
    IFS='|' read -r file include expected <<<"$c"
    mkdir -p "$copy/$(dirname "$file")"
    {
        echo "// planted"
        echo
        [ -n "$include" ] && echo "#include $include"
    } >"$copy/$file"
    if out=$("$check" "$copy" 2>&1); then
        fail "$file with #include $include passes"
    elif ! grep -qF -- "$expected" <<<"$out"; then
        fail "$file with #include $include: the report lacks '$expected':"
        echo "$out"
    fi
    rm -f "$copy/$file"
    rmdir "$copy/newfolder" 2>/dev/null
done

if [ "$failures" -ne 0 ]; then
    echo "$failures case(s) failed"
    exit 1
fi
echo "every planted violation is caught"

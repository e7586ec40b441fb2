#!/usr/bin/env bash
# Ombi.exe as a real Windows PC gets it: a 32-bit GUI executable for Intel 80386 that
# imports only libraries every Windows has (the C++ and GCC run-times linked in; SetupAPI's
# configuration-manager calls and the ASPI library are looked up at run time), with a
# manifest that asks for administrator rights and keeps the classic controls, and a version
# resource naming the product and the build's version.
#   exe_check.sh OMBI_EXE VERSION
# Skips (77) where the MinGW-w64 tools are missing; a missing Ombi.exe is a failure.
set -u
exe=$1
version=$2
objdump=i686-w64-mingw32-objdump
windres=i686-w64-mingw32-windres
. "$(dirname "$0")/../check_steps.sh"

require_tools "scripts/deps.sh --windows" $objdump $windres
require_file "$exe" "scripts/build-windows builds it"

headers=$($objdump -p "$exe")
grep -q 'file format pei-i386' <<<"$headers"
check $? "a PE32 executable for Intel 80386"
grep -qE '^Subsystem[[:space:]]+00000002' <<<"$headers"
check $? "for the Windows GUI subsystem"
grep -qE '^MajorSubsystemVersion[[:space:]]+4$' <<<"$headers"
check $? "that Windows 4.0 (the 9x family, NT 4 and later) accepts"

allowed='^(KERNEL32|USER32|GDI32|ADVAPI32|SHELL32|SETUPAPI|msvcrt)\.dll$'
dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | sort -u)
echo "imports: $(echo $dlls)"
others=$(grep -viE "$allowed" <<<"$dlls")
check $([ -z "$others" ]; echo $?) "imports only system libraries${others:+ (not: $(echo $others))}"
imported=$(awk '/DLL Name:/ { dll = $3 } /^\t[0-9a-f]+\t +[0-9]+ / { print dll, $3 }' <<<"$headers")
! grep -qiE ' (CM_Get_|GetASPI32SupportInfo|SendASPI32Command)' <<<"$imported"
check $? "the configuration-manager and ASPI calls are not imported"

resources=$($windres -i "$exe" -O rc 2>/dev/null)
grep -q 'requestedExecutionLevel level=""requireAdministrator""' <<<"$resources"
check $? "the manifest asks for administrator rights"
! grep -qi 'Common-Controls' <<<"$resources"
check $? "the manifest keeps the classic controls (no common controls 6)"
grep -q 'VALUE "ProductName", "Ombi"' <<<"$resources"
check $? "the version resource names the product Ombi"
grep -q "VALUE \"FileVersion\", \"$version\"" <<<"$resources"
check $? "the version resource carries the build's version $version"
grep -qE '^LANGUAGE 4, 1$' <<<"$resources" && grep -qE '^LANGUAGE 9, 1$' <<<"$resources" &&
    grep -qE '^LANGUAGE 4, 2$' <<<"$resources"
check $? "resources in English, Traditional and Simplified Chinese"

# The release for Windows users beside it: this very Ombi.exe and the README in Windows'
# line ends, in a folder named after the version.
zip=$(dirname "$exe")/ombi-$version-windows.zip
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
(cd "$unpacked" && cmake -E tar xf "$zip") 2>/dev/null
check $? "$(basename "$zip") unpacks"
cmp -s "$exe" "$unpacked/ombi-$version/Ombi.exe"
check $? "the zip holds Ombi.exe"
readme=$unpacked/ombi-$version/README.txt
grep -q "Kestrun.exe" "$readme" 2>/dev/null && grep -q "administrator" "$readme" &&
    [ "$(grep -c $'\r$' "$readme")" -eq "$(wc -l <"$readme")" ]
check $? "and a README.txt in CRLF lines that names the maker's tools and the rights"
[ "$(ls "$unpacked/ombi-$version" 2>/dev/null | wc -l)" -eq 2 ]
check $? "and nothing else"

[ $failures -eq 0 ]

#!/usr/bin/env bash
# The Debian package that scripts/package made, installed in a throw-away root with
# dpkg -x: its control data (the build's version, the libraries' packages from
# dpkg-shlibdeps, the login entry as a conffile), every file in its place, the installed
# program's --version and --help, its manual pages under man --warnings and in agreement
# with the help, the desktop entries under desktop-file-validate, the icon's sizes, the
# bash completion; then lintian (no error). The root is removed at the end.
#   install_check.sh PACKAGE_DIR VERSION SOURCE_ROOT
# Skips (77) where dpkg-deb, man or desktop-file-validate is missing; fails where the
# package is.
set -u
dir=$1
version=$2
source_root=$3
. "$(dirname "$0")/../check_steps.sh"

require_tools "scripts/deps.sh --tests" dpkg-deb man desktop-file-validate
deb=$dir/ombi_${version}_$(dpkg --print-architecture).deb
require_file "$deb" "scripts/package makes it"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

[ "$(dpkg-deb -f "$deb" Package)" = ombi ] && [ "$(dpkg-deb -f "$deb" Version)" = "$version" ]
check $? "the package is ombi $version"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
grep -q 'libsdl2-2.0-0' <<<"$depends" && grep -q 'libudev1' <<<"$depends" &&
    grep -q 'libstdc++6' <<<"$depends" && grep -q 'fonts-liberation2' <<<"$depends"
check $? "it depends on the libraries it links and the fonts it draws with"
conffiles=$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles 2>/dev/null)
[ "$conffiles" = /etc/xdg/autostart/ombi.desktop ]
check $? "the login entry is a conffile"

dpkg -x "$deb" "$root"
check $? "dpkg -x unpacks it"
expected=(usr/bin/ombi
    usr/share/man/man1/ombi.1.gz usr/share/man/man5/ombi-scenario.5.gz
    usr/share/bash-completion/completions/ombi usr/share/zsh/vendor-completions/_ombi
    usr/lib/udev/rules.d/60-ombi-flash-disk.rules
    usr/share/applications/ombi.desktop etc/xdg/autostart/ombi.desktop
    usr/share/icons/hicolor/16x16/apps/ombi.png usr/share/icons/hicolor/32x32/apps/ombi.png
    usr/share/doc/ombi/copyright usr/share/doc/ombi/changelog.gz
    usr/share/doc/ombi/README.md usr/share/doc/ombi/host-disks.md)
missing=()
for f in "${expected[@]}"; do
    [ -f "$root/$f" ] || missing+=("$f")
done
check ${#missing[@]} "every file in its place${missing:+ (missing: ${missing[*]})}"
cmp -s "$root/usr/lib/udev/rules.d/60-ombi-flash-disk.rules" "$source_root/docs/60-ombi-flash-disk.rules"
check $? "the udev rule is docs/60-ombi-flash-disk.rules"

ombi=$root/usr/bin/ombi
[ "$("$ombi" --version)" = "ombi $version" ] && [ "$("$ombi" -V)" = "ombi $version" ]
check $? "ombi --version and -V say ombi $version"
"$ombi" --help | grep -q '^usage: ombi' && "$ombi" -h | grep -q '^usage: ombi'
check $? "ombi --help and -h print the usage"
LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$root/usr/share/man/man1/ombi.1.gz" 2>/dev/null |
    grep -q "Ombi $version"
check $? "man -l shows the installed page of version $version"
"$source_root/tests/package/help_matches_man.sh" "$ombi" "$root/usr/share/man/man1/ombi.1.gz" \
    "$root/usr/share/man/man5/ombi-scenario.5.gz"
check $? "the installed pages render without warnings and agree with the help"

desktop-file-validate "$root/usr/share/applications/ombi.desktop" \
    "$root/etc/xdg/autostart/ombi.desktop"
check $? "desktop-file-validate accepts the desktop and login entries"
grep -q '^Exec=ombi --host --hidden$' "$root/etc/xdg/autostart/ombi.desktop"
check $? "the login entry starts ombi --host --hidden"

# PNG signature, then the header's width and height, 8 bits a channel, RGBA.
for size in 16 32; do
    head=$(od -An -tx1 -N26 "$root/usr/share/icons/hicolor/${size}x${size}/apps/ombi.png" | tr -d ' \n')
    [ "$head" = "89504e470d0a1a0a0000000d49484452$(printf '%08x%08x' "$size" "$size")0806" ]
    check $? "the icon is a ${size}x${size} RGBA PNG"
done

if [ -f /usr/share/bash-completion/bash_completion ]; then
    got=$(bash -c 'source /usr/share/bash-completion/bash_completion; source "$1"
        complete_words() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=()
            COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}; _ombi; echo "${COMPREPLY[*]}"; }
        complete_words ombi --mach; complete_words ombi un; complete_words ombi passwd --cl' \
        _ "$root/usr/share/bash-completion/completions/ombi")
    [ "$got" = $'--machine\nunlock\n--clear-hint' ]
    check $? "bash completes options, commands and a command's options"
fi

if command -v zsh >/dev/null 2>&1; then
    zsh -n "$root/usr/share/zsh/vendor-completions/_ombi"
    check $? "the zsh completion parses"
fi

if command -v lintian >/dev/null 2>&1; then
    lintian --fail-on error "$deb"
    check $? "lintian finds no error"
fi

[ $failures -eq 0 ]

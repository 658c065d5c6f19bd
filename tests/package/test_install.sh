#!/usr/bin/env bash
# The Debian package: lintian finds no error in it; then in a clean Debian 12 system:
# debootstrap (minbase) into a folder of the test, apt-get install of the package (its
# dependencies from the Debian mirror this machine uses), then from the installed files:
# grivo-cli converts and draws the example tune, grivo --demo comes up offscreen and uploads
# the parameters to its simulated machine, an installed grivo seeds its per-user folder with
# the firmware image its upload entries flash, the file types and the desktop entry are
# registered; apt-get purge, and the package's files are gone.
#   tests/package/test_install.sh [FILE.deb]      (default: made by scripts/package)
# Needs root (debootstrap, chroot, mounts). GRIVO_DEBIAN_MIRROR overrides the mirror. Skipped,
# with a message, only when no mirror can be reached; under CI a skip is a failure.
set -euo pipefail
test_name=test_install
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
source "$here/lib.sh"

skip() {
    if [ -n "${CI:-}" ]; then fail "$* (a skip is not allowed under CI)"; fi
    echo "$test_name: SKIPPED: $*"
    exit 0
}

[ "$(id -u)" -eq 0 ] || skip "root is needed for debootstrap and chroot"
for tool in debootstrap wget chroot mount lintian; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup installs it)"
done

# The Debian mirror of this machine's apt sources (the suite bookworm), else Debian's own.
debian_mirror() {
    local f line types=() suites=() uris=()
    found() {
        [[ " ${types[*]-} " == *" deb "* && " ${suites[*]-} " == *" bookworm "* ]] &&
            [ "${#uris[@]}" -gt 0 ] && echo "${uris[0]}"
    }
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -r "$f" ] || continue
        types=() suites=() uris=()
        while IFS= read -r line || [ -n "$line" ]; do
            case "$line" in
                Types:*) read -ra types <<<"${line#Types:}" ;;
                Suites:*) read -ra suites <<<"${line#Suites:}" ;;
                URIs:*) read -ra uris <<<"${line#URIs:}" ;;
                "") found && return; types=() suites=() uris=() ;;
            esac
        done <"$f"
        found && return
    done
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
        sed -E 's/\[[^]]*\]//' | awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }'
}
mirror=${GRIVO_DEBIAN_MIRROR:-$(debian_mirror)}
mirror=${mirror:-http://deb.debian.org/debian}
mirror=${mirror%/}
wget -q -O /dev/null --timeout=30 --tries=2 "$mirror/dists/bookworm/Release" ||
    skip "the Debian mirror $mirror cannot be reached"

if [ $# -ge 1 ]; then
    deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
else
    deb=$(bash "$repo/scripts/package")
fi
[ -f "$deb" ] || fail "no package $deb"
note "package $deb, mirror $mirror"
lintian --fail-on error "$deb" >"${TMPDIR:-/tmp}/grivo-lintian.$$" 2>&1 ||
    { cat "${TMPDIR:-/tmp}/grivo-lintian.$$" >&2; rm -f "${TMPDIR:-/tmp}/grivo-lintian.$$"; fail "lintian"; }
rm -f "${TMPDIR:-/tmp}/grivo-lintian.$$"
note "lintian: no error"

work=$(mktemp -d "${TMPDIR:-/tmp}/grivo-package-test.XXXXXX")
root=$work/root
cleanup() {
    stop_all_recorded
    # Whatever still runs inside the chroot was started by this test.
    local p
    for p in /proc/[0-9]*; do
        if [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ]; then kill -9 "${p#/proc/}" 2>/dev/null || true; fi
    done
    for m in "$root/dev/pts" "$root/proc"; do
        if mountpoint -q "$m" 2>/dev/null; then umount "$m" || umount -l "$m" || true; fi
    done
    if awk '{ print $2 }' /proc/mounts | grep -qF "$work/"; then
        echo "$test_name: something is still mounted under $work; left in place" >&2
        return
    fi
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT

# A clean Debian 12.
include=()
[[ "$mirror" == https:* ]] && include=(--include=ca-certificates)
debootstrap --variant=minbase "${include[@]}" bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 30 "$work/debootstrap.log" >&2; fail "debootstrap"; }
note "debootstrap done"
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d" # no service starts in the chroot
chmod +x "$root/usr/sbin/policy-rc.d"
mount -t proc proc "$root/proc"
# A pseudo-terminal instance of its own for grivo-sim.
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
rm -f "$root/dev/ptmx"
ln -s pts/ptmx "$root/dev/ptmx"

# A command inside the chroot, with a clean environment (an array, so that a program started
# in the background keeps the id this test records: chroot and env exec it in place).
in_root=(chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TMPDIR=/tmp
    DEBIAN_FRONTEND=noninteractive)

# Install: the package and the tools whose triggers register file types and desktop entries.
cp "$deb" "$root/tmp/"
"${in_root[@]}" apt-get update -qq >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get update"; }
"${in_root[@]}" apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")" desktop-file-utils \
    >>"$work/apt.log" 2>&1 || { tail -n 40 "$work/apt.log" >&2; fail "apt-get install"; }
note "package installed"
"${in_root[@]}" dpkg-query -L grivo >"$work/files.txt"
firmware=Grivo_uploader/Binaire/Grivo.cpp.hex
for f in /usr/bin/grivo /usr/bin/grivo-cli /usr/bin/grivo-sim /usr/share/grivo/Grivo.htm \
    /usr/libexec/grivo/grivo-cli-export /usr/libexec/grivo/grivo-cli-lire \
    /usr/libexec/grivo/grivo-lecture.so \
    /usr/share/doc/grivo/copyright \
    /usr/share/doc/grivo/changelog.gz /usr/share/doc/grivo/README.Debian \
    "/usr/share/grivo/$firmware" \
    /usr/share/grivo/guide/perforation.png \
    /usr/share/grivo/Demo.set /usr/share/grivo/Demo.mid /usr/share/applications/grivo.desktop \
    /usr/share/icons/hicolor/scalable/apps/grivo.svg /usr/share/mime/packages/grivo.xml \
    /usr/share/man/man1/grivo.1.gz /usr/share/man/man1/grivo-cli.1.gz \
    /usr/share/man/man1/grivo-sim.1.gz; do
    [ -f "$root$f" ] || fail "$f is not installed"
done
grep -q '^:10' "$root/usr/share/grivo/$firmware" || fail "the firmware image is no Intel hex"
registered() {
    grep -qx 'application/x-grivo-parametres:\*.set' <(cut -d: -f2- "$root/usr/share/mime/globs2") &&
        grep -qx 'application/x-grivo-contexte:\*.sav' <(cut -d: -f2- "$root/usr/share/mime/globs2") &&
        grep -q '^application/x-grivo-parametres=.*grivo.desktop' "$root/usr/share/applications/mimeinfo.cache" &&
        grep -q '^application/x-grivo-contexte=.*grivo.desktop' "$root/usr/share/applications/mimeinfo.cache" &&
        grep -q '^audio/midi=.*grivo.desktop' "$root/usr/share/applications/mimeinfo.cache"
}
registered || fail "the .set, .sav and MIDI types are not registered with grivo.desktop"

# The command line tool on the installed example files.
"${in_root[@]}" grivo-cli plan /usr/share/grivo/Demo.mid --parametres /usr/share/grivo/Demo.set \
    >"$work/plan.txt" || fail "grivo-cli plan"
grep -q '^Prêt à perforer - Durée: .* - Longueur carton: ' "$work/plan.txt" ||
    fail "grivo-cli plan: $(tail -n 3 "$work/plan.txt")"
"${in_root[@]}" grivo-cli export /usr/share/grivo/Demo.mid --parametres /usr/share/grivo/Demo.set \
    --pdf /tmp/demo.pdf >"$work/export.out" 2>"$work/export.err" || fail "grivo-cli export: $(cat "$work/export.err")"
! grep -q XDG_RUNTIME_DIR "$work/export.err" || fail "grivo-cli export: $(cat "$work/export.err")"
head -c 4 "$root/tmp/demo.pdf" | grep -q '%PDF' || fail "grivo-cli export made no PDF"
# The reading of images, with the OpenCV libraries the package depends on: a file that is no
# image is refused (status 1, the reason told), nothing written.
echo "pas une image" >"$root/tmp/texte.png"
status=0
"${in_root[@]}" grivo-cli lire /tmp/texte.png --midi /tmp/lu.mid >"$work/lire.out" 2>"$work/lire.err" ||
    status=$?
[ "$status" = 1 ] && [ ! -e "$root/tmp/lu.mid" ] && grep -q '^grivo-cli: Image 1 (texte.png) : ' "$work/lire.err" ||
    fail "grivo-cli lire (status $status): $(cat "$work/lire.err")"
# The module the window loads to read a book finds every library it needs.
"${in_root[@]}" ldd /usr/libexec/grivo/grivo-lecture.so >"$work/ldd.txt" 2>&1 || fail "ldd grivo-lecture.so: $(cat "$work/ldd.txt")"
! grep -q 'not found' "$work/ldd.txt" || fail "grivo-lecture.so: $(cat "$work/ldd.txt")"

# The demo, offscreen, from the installed files.
start_recorded "${in_root[@]}" QT_QPA_PLATFORM=offscreen grivo --demo >"$work/demo.out" 2>"$work/demo.err"
demo=$last_pid
show_on_failure=("$work/demo.err" "$work/demo.out")
announce='^grivo --demo: machine simulée sur COM7, dossier '
wait_for 60 "grivo --demo start" "$demo" grep -q "$announce" "$work/demo.err"
folder=$(sed -n "s/${announce}//p" "$work/demo.err" | head -n 1)
wait_for 60 "parameter upload of the demo" "$demo" journal_has_upload "$root$folder/journal.txt"
# Where the service messages are printed (a window without a display), the tune is ready.
if [ -s "$work/demo.out" ]; then
    wait_for 60 "\"Prêt à perforer\" on standard output" "$demo" \
        grep -q 'Prêt à perforer' "$work/demo.out"
fi
kill -0 "$demo" 2>/dev/null || fail "grivo --demo ended"
stop_recorded "$demo"
show_on_failure=()
note "grivo --demo came up and uploaded the parameters"

# An installed copy started as a user starts it: its per-user folder is seeded with the firmware
# image at the place its entries "Programmation Atmega" flash it from (the program folder's
# Grivo_uploader/Binaire/Grivo.cpp.hex), byte for byte the one of the package.
start_recorded "${in_root[@]}" QT_QPA_PLATFORM=offscreen grivo >"$work/grivo.out" 2>"$work/grivo.err"
grivo=$last_pid
show_on_failure=("$work/grivo.err")
user=$root/root/.local/share/grivo
wait_for 60 "the per-user folder seeded with the firmware image" "$grivo" test -s "$user/$firmware"
cmp -s "$user/$firmware" "$root/usr/share/grivo/$firmware" || fail "the seeded firmware image differs"
stop_recorded "$grivo"
show_on_failure=()
note "installed copy: the upload entries' firmware image is in its folder"

# Removal: every file of the package gone, the registrations with them.
"${in_root[@]}" apt-get purge -y -qq grivo >>"$work/apt.log" 2>&1 || { tail -n 20 "$work/apt.log" >&2; fail "apt-get purge"; }
! "${in_root[@]}" dpkg-query -W -f='${Status}' grivo 2>/dev/null | grep -q 'installed' ||
    fail "grivo is still installed"
while IFS= read -r f; do
    [ -d "$root$f" ] && continue
    [ ! -e "$root$f" ] || fail "$f is still there after the purge"
done <"$work/files.txt"
[ ! -e "$root/usr/share/grivo" ] || fail "/usr/share/grivo is still there"
! grep -q 'grivo' "$root/usr/share/mime/globs2" || fail "the file types are still registered"
! grep -q 'grivo.desktop' "$root/usr/share/applications/mimeinfo.cache" 2>/dev/null ||
    fail "the desktop entry is still registered"
note "package removed"
echo "$test_name: passed in ${SECONDS}s"

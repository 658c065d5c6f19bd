#!/usr/bin/env bash
# cmake --install of a build tree into a folder of the test: the files a Linux user expects,
# a valid desktop entry, MIME types and man pages; then the installed grivo opened as a file
# manager opens a .set file (the Exec line of the desktop entry) against grivo-sim: the
# parameters reach the machine and the per-user program folder is created and seeded.
#   tests/package/test_install_tree.sh BUILD_DIR
set -euo pipefail
test_name=test_install_tree
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/grivo-install-tree.XXXXXX")
trap 'stop_all_recorded; rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "cmake --install"

# The tree.
expected=(
    bin/grivo bin/grivo-cli bin/grivo-sim libexec/grivo/grivo-cli-export libexec/grivo/grivo-cli-lire
    libexec/grivo/grivo-lecture.so
    share/applications/grivo.desktop share/doc/grivo/copyright share/doc/grivo/changelog.gz
    share/doc/grivo/README.Debian
    share/grivo/Demo.mid share/grivo/Demo.set share/grivo/Grivo.htm
    share/icons/hicolor/scalable/apps/grivo.svg
    share/man/man1/grivo-cli.1.gz share/man/man1/grivo-sim.1.gz share/man/man1/grivo.1.gz
    share/mime/packages/grivo.xml
)
# The pictures of the guide, as many as the source holds.
guide_pictures=("$here"/../../share/guide/*.png)
[ -f "${guide_pictures[0]}" ] || fail "share/guide holds no picture"
for png in "${guide_pictures[@]}"; do expected+=("share/grivo/guide/$(basename "$png")"); done
firmware=Grivo_uploader/Binaire/Grivo.cpp.hex
[ -f "$build/bin/$firmware" ] && expected+=("share/grivo/$firmware")
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f | sed 's#^\./##' | sort) ||
    fail "installed files differ from the expected list"
for p in grivo grivo-cli grivo-sim; do [ -x "$prefix/bin/$p" ] || fail "$p is not executable"; done
cmp -s "$prefix/share/grivo/Demo.set" "$here/../../share/Demo.set" || fail "Demo.set differs"

# Desktop entry, icon, MIME types.
desktop=$prefix/share/applications/grivo.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx 'MimeType=application/x-grivo-parametres;application/x-grivo-contexte;audio/midi;audio/x-midi;' "$desktop" ||
    fail "the desktop entry does not open its file types and MIDI files"
xmllint --noout "$prefix/share/icons/hicolor/scalable/apps/grivo.svg" || fail "icon is not XML"
mkdir -p "$work/mime/packages"
cp "$prefix/share/mime/packages/grivo.xml" "$work/mime/packages/"
update-mime-database "$work/mime" 2>/dev/null || fail "update-mime-database"
grep -qx '50:application/x-grivo-parametres:\*.set' "$work/mime/globs2" || fail "no *.set type"
grep -qx '50:application/x-grivo-contexte:\*.sav' "$work/mime/globs2" || fail "no *.sav type"

# Man pages: no roff warning, every option of each program documented.
for page in grivo grivo-cli grivo-sim; do
    warnings=$(zcat "$prefix/share/man/man1/$page.1.gz" | preconv | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$page.1: $warnings"
done
documents() { # documents PAGE OPTION...
    local page=$1 o
    shift
    for o in "$@"; do
        zcat "$prefix/share/man/man1/$page.1.gz" | grep -qF -- "${o//-/\\-}" ||
            fail "$page.1 does not document $o"
    done
}
mapfile -t sim_options < <("$prefix/bin/grivo-sim" --help | grep -oE '^  --[a-z-]+' | sed 's/^ *//')
[ "${#sim_options[@]}" -ge 10 ] || fail "grivo-sim --help lists only ${#sim_options[@]} options"
documents grivo-sim "${sim_options[@]}"
# Every command of the summary, and every option each command's own help lists.
mapfile -t cli_commands < <("$prefix/bin/grivo-cli" --help | grep -oE '^  grivo-cli [a-z]+' |
    sed 's/^  grivo-cli //' | sort -u)
[ "${#cli_commands[@]}" -ge 6 ] || fail "grivo-cli --help lists only ${#cli_commands[@]} commands"
cli_words=("${cli_commands[@]}" --help)
for c in "${cli_commands[@]}"; do
    mapfile -t -O "${#cli_words[@]}" cli_words < <("$prefix/bin/grivo-cli" "$c" --help |
        grep -oE '^  --[a-z-]+' | sed 's/^ *//')
done
documents grivo-cli "${cli_words[@]}"
documents grivo --dossier --parametres --demo --garder --midi --ouvrir --restituer --perforer \
    --quitter
note "tree, desktop entry, MIME types and man pages checked"

# grivo-cli of the installed tree: its export runs the drawing program of libexec/grivo.
"$prefix/bin/grivo-cli" --help >/dev/null || fail "grivo-cli --help"
"$prefix/bin/grivo-cli" export "$prefix/share/grivo/Demo.mid" --parametres "$prefix/share/grivo/Demo.set" \
    --dxf "$work/demo.dxf" >"$work/export.out" 2>"$work/export.err" || fail "grivo-cli export: $(cat "$work/export.err")"
grep -q AC1009 "$work/demo.dxf" || fail "grivo-cli export wrote no DXF"
# Its reading runs the program of libexec/grivo: a file that is no image is refused (status 1,
# the reason told), nothing written.
echo "pas une image" >"$work/texte.png"
status=0
"$prefix/bin/grivo-cli" lire "$work/texte.png" --midi "$work/lu.mid" >"$work/lire.out" 2>"$work/lire.err" ||
    status=$?
[ "$status" = 1 ] && [ ! -e "$work/lu.mid" ] && grep -q "^grivo-cli: Image 1 (texte.png) : " "$work/lire.err" ||
    fail "grivo-cli lire (status $status): $(cat "$work/lire.err")"
# The module the window loads to read a book: its entry point, its libraries all found.
nm -D --defined-only "$prefix/libexec/grivo/grivo-lecture.so" | grep -q ' T grivo_reader_api$' ||
    fail "grivo-lecture.so exports no grivo_reader_api"
! ldd "$prefix/libexec/grivo/grivo-lecture.so" | grep -q 'not found' || fail "grivo-lecture.so: $(ldd "$prefix/libexec/grivo/grivo-lecture.so")"

# The installed copy opened as the desktop entry opens a parameter file, as root would run it
# too: the program folder is the per-user one, never the folder of the executables.
mkdir -p "$work/home" "$work/ports" "$work/tmp" "$work/files"
# The example instrument with its own X step duration (line 5), so that the upload shows that
# this file was loaded.
sed '5s/^5000\r$/4321\r/' "$prefix/share/grivo/Demo.set" >"$work/files/Orgue.set"
grep -q $'^4321\r$' "$work/files/Orgue.set" || fail "Demo.set line 5 is not the X step duration"
start_recorded env -u XDG_DATA_HOME -u GRIVO_DOSSIER "$prefix/bin/grivo-sim" \
    --dossier "$work/ports" --port 7 --vitesse 0 --journal "$work/journal.txt" >"$work/sim.out"
sim=$last_pid
wait_for 30 "grivo-sim ready" "$sim" test -L "$work/ports/COM7"
read -ra exec_line < <(sed -n 's/^Exec=//p' "$desktop")
command=()
for w in "${exec_line[@]}"; do
    if [ "$w" = %f ]; then command+=("$work/files/Orgue.set"); else command+=("$w"); fi
done
start_recorded env -u XDG_DATA_HOME -u GRIVO_DOSSIER -u DISPLAY -u WAYLAND_DISPLAY \
    PATH="$prefix/bin:$PATH" HOME="$work/home" TMPDIR="$work/tmp" GRIVO_PORTS="$work/ports" \
    QT_QPA_PLATFORM=offscreen \
    "${command[@]}" >"$work/grivo.out" 2>"$work/grivo.err"
grivo=$last_pid
wait_for 60 "parameter upload from the opened file" "$grivo" journal_has_upload "$work/journal.txt" 04321
user=$work/home/.local/share/grivo
picture=guide/$(basename "${guide_pictures[0]}")
seeded() { [ -f "$user/Demo.set" ] && [ -f "$user/Demo.mid" ] && [ -f "$user/Grivo.htm" ] &&
    [ -f "$user/$picture" ] && [ -d "$user/Temp" ]; }
wait_for 30 "per-user folder seeded" "$grivo" seeded
if [ -f "$build/bin/$firmware" ]; then
    cmp -s "$user/$firmware" "$build/bin/$firmware" || fail "firmware image not seeded"
fi
cmp -s "$user/$picture" "$here/../../share/$picture" || fail "$picture not seeded as shipped"
[ ! -e "$prefix/bin/Temp" ] || fail "the installed copy wrote into its bin folder"
stop_recorded "$grivo"
stop_recorded "$sim"
note "double-click on a .set file: parameters sent, per-user folder seeded"
echo "$test_name: passed"

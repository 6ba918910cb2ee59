#!/usr/bin/env bash
# Installs the build into a temporary prefix, as `cmake --install` does for a user, and checks what a
# desktop finds there: every program, a valid menu entry whose program and icon exist, readable
# manual pages. Each program the build lists (programs.txt, from morvak_add_program) must be in the
# .deb (what `cmake --install` puts under bin/, which cpack packs), in the Windows zip and in the
# installer (as scripts/windows-package.sh stages them). Usage: install_test.sh BUILD_DIR VERSION
set -uo pipefail
build=$1 version=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FALLO: $*" >&2; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "cmake --install falló" >&2; exit 1; }

mapfile -t programs < <(sed '/^$/d' "$build/programs.txt")
for program in Morvak_Anexo morvak-retenciones morvak-iva; do
  [[ " ${programs[*]} " == *" $program "* ]] || fail "programs.txt no nombra $program"
done

# The Windows zip's folder and the installer's lines, made from a build folder holding every program.
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/windows-package.sh"
mkdir -p "$prefix/windows/bin"
cp "$build/programs.txt" "$prefix/windows/"
for program in "${programs[@]}"; do : >"$prefix/windows/bin/$program.exe"; done
stage_package "$prefix/windows" "$prefix/windows/zip"
installer=$(installer_programs "$prefix/windows/zip")

for program in "${programs[@]}"; do
  [ -x "$prefix/bin/$program" ] || fail "falta bin/$program (el .deb)"
  [ -f "$prefix/windows/zip/$program.exe" ] || fail "falta $program.exe en el zip de Windows"
  for line in "File \"\${ORIGEN}\\$program.exe\"" "Delete \"\$INSTDIR\\$program.exe\"" \
    "\${FileExists} \"\$INSTDIR\\$program.exe\""; do
    grep -qF "$line" <<<"$installer" || fail "el instalador no lleva «$line»"
  done
done
out=$("$prefix/bin/morvak-retenciones" --version 2>&1)
[ "$out" = "morvak-retenciones (Morvak Anexo) $version" ] || fail "--version del programa instalado: '$out'"
out=$("$prefix/bin/morvak-iva" --version 2>&1)
[ "$out" = "morvak-iva (Morvak Anexo) $version" ] || fail "--version de morvak-iva instalado: '$out'"

desktop="$prefix/share/applications/morvak-anexo.desktop"
if [ -f "$desktop" ]; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate rechaza la entrada del menú"
  for exec_name in $(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop"); do
    [ -x "$prefix/bin/$exec_name" ] || fail "Exec=$exec_name no es un programa instalado"
  done
  grep -q '^Exec=Morvak_Anexo --ayuda$' "$desktop" || fail "falta la entrada «Guía de Morvak Anexo» del menú"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [ -f "$prefix/share/icons/hicolor/32x32/apps/$icon.png" ] || fail "falta el icono $icon de 32x32"
  [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "falta el icono $icon escalable"
  grep -q '^Categories=.*Office;.*Finance;' "$desktop" || fail "categorías del menú"
else
  fail "falta share/applications/morvak-anexo.desktop"
fi

for page in "${programs[@]}"; do
  man="$prefix/share/man/man1/$page.1.gz"
  if [ ! -f "$man" ]; then fail "falta el manual $page.1.gz"; continue; fi
  text=$(zcat "$man") || { fail "$page.1.gz no se descomprime"; continue; }
  grep -q "Morvak Anexo $version" <<<"$text" || fail "$page.1 no lleva la versión $version"
  if command -v groff >/dev/null; then
    warnings=$(groff -k -man -Tutf8 -ww -z <<<"$text" 2>&1)
    [ -z "$warnings" ] || fail "groff avisa en $page.1: $warnings"
  fi
done

# The guide is read inside the program: no raw Markdown stands in for it.
guides=$(find "$prefix" -name '*.md')
[ -z "$guides" ] || fail "se instala Markdown crudo: $guides"

[ "$failures" -eq 0 ]

# What the Windows zip and installer carry, from the build's list of installed programs (sourced, not
# run, by scripts/windows-common.sh and by the install test). Expects root (the clone) to be set.

# The programs a build installs (its programs.txt, which morvak_add_program fills), as Windows names
# them, one a line.
windows_programs() { sed '/^$/d; s/$/.exe/' "$1/programs.txt"; }

# The zip's folder, which the installer installs too: every program the build installs and the
# licence (the guide is inside the program).   stage_package BUILD_DIR FOLDER
stage_package() {
  local program
  mkdir -p "$2"
  while IFS= read -r program; do cp "$1/bin/$program" "$2/"; done < <(windows_programs "$1")
  cp "$root/LICENSE" "$2/LICENSE.txt"
}

# What the installer does with each program of a staged folder, as macros of
# scripts/instalador-windows.nsi: install it, delete it, and check none is left (open) before going on.
installer_programs() {  # installer_programs FOLDER > programas.nsh
  local programs=() program
  for program in "$1"/*.exe; do programs+=("${program##*/}"); done
  echo '!macro InstalarProgramas'
  for program in "${programs[@]}"; do echo "  File \"\${ORIGEN}\\$program\""; done
  echo '!macroend'
  echo '!macro BorrarProgramas'
  for program in "${programs[@]}"; do echo "  Delete \"\$INSTDIR\\$program\""; done
  echo '!macroend'
  echo '!macro SiQuedaUnPrograma'
  local word='${If}'
  for program in "${programs[@]}"; do
    echo "  $word \${FileExists} \"\$INSTDIR\\$program\""
    word='${OrIf}'
  done
  echo '!macroend'
}

; The Windows installer, built by scripts/build-windows with Debian's makensis (make_installer in
; scripts/windows-common.sh):
;   makensis -DVERSION=0.1.0 -DORIGEN=folder -DICONO=file.ico -DLADO=side.bmp
;            -DSALIDA=installer.exe -DPROGRAMAS=programas.nsh instalador-windows.nsi
; ORIGEN holds what is installed: every program the build installs (Morvak_Anexo.exe, morvak-retenciones.exe,
; morvak-iva.exe…) and LICENSE.txt. PROGRAMAS, written from that folder, installs and removes each
; program (installer_programs in scripts/windows-common.sh). The guide is inside the program; the Start
; menu's "Guía de Morvak Anexo" opens it alone.
;
; Per user, without administrator rights: into %LOCALAPPDATA%\Programs\Morvak Anexo, a folder the user
; can write, so the settings file lives beside the program as for a portable copy. The uninstaller
; removes only the files the installer put there: the settings file, the beneficiaries and the
; certificate logs the program writes stay, and so does the folder while they are in it.
;
; Silent, for offices that install on many machines:
;   Morvak_Anexo-VERSION-instalador.exe /S [/ESCRITORIO] [/D=other folder]   (/D= last, unquoted)
;   "%LOCALAPPDATA%\Programs\Morvak Anexo\Desinstalar.exe" /S

; A 64-bit installer for 64-bit programs: it also runs where only 64-bit Windows programs run (Wine
; without its 32-bit half), and a 32-bit Windows, which cannot run the programs, refuses it outright.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh
!include "${PROGRAMAS}"

!define NOMBRE "Morvak Anexo"
; The uninstall entry's key: what Windows lists in "Aplicaciones" (for this user only).
!define CLAVE "Software\Microsoft\Windows\CurrentVersion\Uninstall\MorvakAnexo"

Name "${NOMBRE}"
OutFile "${SALIDA}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${NOMBRE}"
; A second installation (a newer version) goes where the first one went.
InstallDirRegKey HKCU "${CLAVE}" "InstallLocation"
BrandingText "${NOMBRE} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${NOMBRE}"
VIAddVersionKey /LANG=0 "CompanyName" "Morvak"
VIAddVersionKey /LANG=0 "FileDescription" "Instalador de ${NOMBRE}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Licencia GPL versión 3"

!define MUI_ICON "${ICONO}"
!define MUI_UNICON "${ICONO}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${LADO}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\Morvak_Anexo.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Abrir ${NOMBRE} ahora"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; Latin-American Spanish ("computadora", not "ordenador").
!insertmacro MUI_LANGUAGE "SpanishInternational"

Section "${NOMBRE}" SeccionPrograma
  SectionIn RO
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  !insertmacro InstalarProgramas
  File "${ORIGEN}\LICENSE.txt"
  WriteUninstaller "$INSTDIR\Desinstalar.exe"

  CreateShortcut "$SMPROGRAMS\${NOMBRE}.lnk" "$INSTDIR\Morvak_Anexo.exe" "" "$INSTDIR\Morvak_Anexo.exe" 0
  CreateShortcut "$SMPROGRAMS\Guía de ${NOMBRE}.lnk" "$INSTDIR\Morvak_Anexo.exe" "--ayuda" "$INSTDIR\Morvak_Anexo.exe" 0

  WriteRegStr HKCU "${CLAVE}" "DisplayName" "${NOMBRE}"
  WriteRegStr HKCU "${CLAVE}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${CLAVE}" "DisplayIcon" "$INSTDIR\Morvak_Anexo.exe,0"
  WriteRegStr HKCU "${CLAVE}" "Publisher" "Morvak"
  WriteRegStr HKCU "${CLAVE}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${CLAVE}" "UninstallString" '"$INSTDIR\Desinstalar.exe"'
  WriteRegStr HKCU "${CLAVE}" "QuietUninstallString" '"$INSTDIR\Desinstalar.exe" /S'
  WriteRegDWORD HKCU "${CLAVE}" "NoModify" 1
  WriteRegDWORD HKCU "${CLAVE}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${CLAVE}" "EstimatedSize" $0
SectionEnd

Section /o "Acceso directo en el escritorio" SeccionEscritorio
  SetShellVarContext current
  CreateShortcut "$DESKTOP\${NOMBRE}.lnk" "$INSTDIR\Morvak_Anexo.exe" "" "$INSTDIR\Morvak_Anexo.exe" 0
SectionEnd

; /ESCRITORIO asks for the desktop shortcut, which the components page offers unticked: a silent
; installation shows no page.
Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/ESCRITORIO" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${SeccionEscritorio} ${SF_SELECTED}
  ${EndIf}
FunctionEnd

; Only what the installer put there; RMDir without /r leaves the folder while the user's files are in it.
Section "Uninstall"
  SetShellVarContext current
  !insertmacro BorrarProgramas
  ; A program still open cannot be deleted: say so and stop, rather than drop the entry and leave it.
  !insertmacro SiQuedaUnPrograma
    MessageBox MB_OK|MB_ICONEXCLAMATION "No se pudo quitar ${NOMBRE}: el programa está abierto. Ciérrelo y vuelva a desinstalar." /SD IDOK
    Abort
  ${EndIf}
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\guia-de-uso.md"  ; left by installers before the guide went inside the program
  Delete "$INSTDIR\Desinstalar.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${NOMBRE}.lnk"
  Delete "$SMPROGRAMS\Guía de ${NOMBRE}.lnk"
  Delete "$DESKTOP\${NOMBRE}.lnk"
  DeleteRegKey HKCU "${CLAVE}"
SectionEnd

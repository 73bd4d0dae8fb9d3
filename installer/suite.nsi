; The suite's setup: installs the staged installation folder (the hub at the
; root, kelv\, tdmk\ and the sibling programs' folders) under Program Files,
; with Start Menu shortcuts and an entry in Add/Remove Programs.
; Built by the "setup" target (scripts/package.sh) with makensis; the defines
; come from the build: VERSION, PRODUCT, PUBLISHER, STAGE, LISTS, OUTFILE.
; /S installs silently, /D=folder chooses the folder. An update over an
; installed copy keeps the user's settings, records, undo sets and backups;
; the uninstaller asks before removing those (and keeps them when silent).
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define SUITE_KEY "Software\${PUBLISHER}\${PRODUCT}"
!define MENU_FOLDER "$SMPROGRAMS\${PRODUCT}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (C) ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\ombrell.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Asks a running program of the suite to end, the way the suite's programs
; close each other, and gives it a moment.
!macro CloseProgram CLASS
  FindWindow $0 "${CLASS}"
  ${If} $0 <> 0
    System::Call 'user32::PostMessage(p r0, i 2, p 0, p 0)'   ; WM_DESTROY
    System::Call 'user32::PostMessage(p r0, i 18, p 0, p 0)'  ; WM_QUIT
    Sleep 500
  ${EndIf}
!macroend
!macro CloseSuite
  !insertmacro CloseProgram "TidemarkProWndClass"
  !insertmacro CloseProgram "Lumbra"
  !insertmacro CloseProgram "KelvaneWndClass"
  !insertmacro CloseProgram "OMBRELLClass"
!macroend

; Deletes a start entry of the current user when it starts this installation's
; tray program (quoted, as the programs write it, or not).
!macro DeleteOwnRunValue NAME
  ReadRegStr $0 HKCU "Software\Microsoft\Windows\CurrentVersion\Run" "${NAME}"
  ${If} $0 == '"$INSTDIR\tdmk\traylet.exe"'
  ${OrIf} $0 == "$INSTDIR\tdmk\traylet.exe"
  ${OrIf} $0 == '"$INSTDIR\tdmk\tidemarkpro.exe"'
  ${OrIf} $0 == "$INSTDIR\tdmk\tidemarkpro.exe"
    DeleteRegValue HKCU "Software\Microsoft\Windows\CurrentVersion\Run" "${NAME}"
  ${EndIf}
!macroend

; A shortcut to a program's help file, named as its language file says.
!macro HelpShortcut LINK LANGUAGE_FILE HELP_FOLDER
  ReadINIStr $1 "${LANGUAGE_FILE}" "LANGUAGE" "4"
  ${If} $1 != ""
    CreateShortcut "${LINK}" "${HELP_FOLDER}\$1"
  ${EndIf}
!macroend

Section "Install"
  SetShellVarContext all
  !insertmacro CloseSuite
  !include "${LISTS}\install.nsh"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "${MENU_FOLDER}"
  CreateShortcut "${MENU_FOLDER}\Ombrell.lnk" "$INSTDIR\ombrell.exe"
  CreateShortcut "${MENU_FOLDER}\Kelvane.lnk" "$INSTDIR\kelv\kelvane.exe"
  CreateShortcut "${MENU_FOLDER}\Tidemark memory optimizer.lnk" "$INSTDIR\tdmk\tidemarkcp.exe"
  !insertmacro HelpShortcut "${MENU_FOLDER}\Ombrell help.lnk" "$INSTDIR\lang\default.lng" "$INSTDIR\help"
  !insertmacro HelpShortcut "${MENU_FOLDER}\Kelvane help.lnk" "$INSTDIR\kelv\Lang\default.lng" "$INSTDIR\kelv\help"
  !insertmacro HelpShortcut "${MENU_FOLDER}\Tidemark help.lnk" "$INSTDIR\tdmk\Lang\default.lng" "$INSTDIR\tdmk\help"
  CreateShortcut "${MENU_FOLDER}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ombrell.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  !insertmacro CloseSuite
  !include "${LISTS}\uninstall.nsh"

  ; The user's settings, installation records, undo sets and backups: kept
  ; by a silent uninstall, removed only when the user says so.
  ${IfNot} ${Silent}
    MessageBox MB_YESNO|MB_ICONQUESTION "Also remove your settings, installation records, registry undo sets and backups?$\r$\n$\r$\nChoose No to keep them in $INSTDIR." IDNO keep
    Delete "$INSTDIR\kelv\kelvane.ini"
    Delete "$INSTDIR\ombrell.ini"
    Delete "$INSTDIR\tdmk\tidemarkpro.ini"
    RMDir /r "$INSTDIR\kelv\data"
    RMDir /r "$INSTDIR\kelv\undo"
    RMDir /r "$INSTDIR\kelv\bkup"
    RMDir "$INSTDIR\kelv"
    RMDir "$INSTDIR\tdmk"
  keep:
  ${EndIf}
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  Delete "${MENU_FOLDER}\Ombrell.lnk"
  Delete "${MENU_FOLDER}\Kelvane.lnk"
  Delete "${MENU_FOLDER}\Tidemark memory optimizer.lnk"
  Delete "${MENU_FOLDER}\Ombrell help.lnk"
  Delete "${MENU_FOLDER}\Kelvane help.lnk"
  Delete "${MENU_FOLDER}\Tidemark help.lnk"
  Delete "${MENU_FOLDER}\Uninstall ${PRODUCT}.lnk"
  RMDir "${MENU_FOLDER}"

  ; What the programs write while they run: the hub's suite key and the tray's
  ; start entries, when they name this installation (another copy of the
  ; suite may have written them).
  ReadRegStr $0 HKLM "${SUITE_KEY}" "Path"
  ${If} $0 == "$INSTDIR\"
  ${OrIf} $0 == "$INSTDIR"
    DeleteRegKey HKLM "${SUITE_KEY}"
    DeleteRegKey /ifempty HKLM "Software\${PUBLISHER}"
  ${EndIf}
  !insertmacro DeleteOwnRunValue "OmbrellTray"
  !insertmacro DeleteOwnRunValue "TidemarkPro"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

; Windows installer of the ZUNTA test programs.
;   launcher:    $PROGRAMFILES64\ZUNTA\ZUNTA_Run.exe with ZUNTA_Run.png beside it
;   test client: My Documents\ZUNTA\ZUNTA_Test.EXE (the launcher starts it from there)
; The zurun scheme is registered by running the launcher once without parameters.
; Silent: ZUNTA_Setup-<version>.exe /S [/D=<launcher folder>]; uninstall.exe /S.
;
; Build (scripts/windows-installer does it): makensis -DDEPLOY_DIR=<folder> zunta.nsi, where
; <folder> is what scripts/windows-deploy lays out:
;   launcher\   ZUNTA_Run.exe, ZUNTA_Run.png, DLLs and the plugin folders
;   testclient\ ZUNTA_Test.EXE, DLLs and the plugin folders
; Optionally -DOUT_DIR=<folder of the installer>, -DVERSION=<x.y.z> and -DSIGN=<command>.

; A 64-bit stub, as the programs are: a 32-bit one needs the 32-bit layer, which a
; 64-bit-only Wine (where the installer is tested) lacks; there it ends at once with code 0,
; having done nothing.
Target amd64-unicode
!include "MUI2.nsh"

!ifndef DEPLOY_DIR
  !error "DEPLOY_DIR is not set: makensis -DDEPLOY_DIR=<folder> zunta.nsi"
!endif
!ifndef VERSION
  !define VERSION "0.1.0"
!endif
!ifndef OUT_DIR
  !define OUT_DIR "."
!endif

; A folder of another layout would install programs that cannot start.
!macro RequireDeployed FILE
  !if ! /FileExists "${DEPLOY_DIR}\${FILE}"
    !error "${DEPLOY_DIR}\${FILE} is missing: DEPLOY_DIR must be laid out by scripts/windows-deploy"
  !endif
!macroend
!insertmacro RequireDeployed "launcher\ZUNTA_Run.exe"
!insertmacro RequireDeployed "launcher\ZUNTA_Run.png"
!insertmacro RequireDeployed "launcher\platforms\qwindows.dll"
!insertmacro RequireDeployed "testclient\ZUNTA_Test.EXE"
!insertmacro RequireDeployed "testclient\platforms\qwindows.dll"

Name "ZUNTA"
OutFile "${OUT_DIR}\ZUNTA_Setup-${VERSION}.exe"
InstallDir "$PROGRAMFILES64\ZUNTA"
RequestExecutionLevel admin
; Both programs carry the same Qt DLLs: with a dictionary larger than one program's runtime
; (about 30 MB) the second copy costs next to nothing, halving the installer.
SetCompressor /SOLID lzma
SetCompressorDictSize 64

; -DSIGN=<command>: signs the file it is given in place (scripts/windows-installer passes
; scripts/windows-sign); the uninstaller before it is packed, so it lands signed, and the setup.
!ifdef SIGN
  !uninstfinalize '${SIGN} "%1"' = 0
  !finalize '${SIGN} "%1"' = 0
!endif

; The Qt runtime scripts/windows-deploy puts beside each program: its DLLs and the plugin
; folders of its PLUGINS list. Only these go, never the whole folder: My Documents\ZUNTA also
; holds the student's media folder (with the outbox), Result.txt and the launcher's run folder,
; and /D= may have named a folder of other programs. scripts/windows-installer refuses a
; deploy folder with anything else in it.
!macro RemoveRuntime DIR
  Delete "${DIR}\*.dll"
  RMDir /r "${DIR}\iconengines"
  RMDir /r "${DIR}\imageformats"
  RMDir /r "${DIR}\platforms"
  RMDir /r "${DIR}\styles"
  RMDir /r "${DIR}\tls"
!macroend

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ZUNTA"

!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Korean"

Section "ZUNTA"
  ; My Documents of the user who installs, not of all users.
  SetShellVarContext current

  SetOutPath "$INSTDIR"
  File /r "${DEPLOY_DIR}\launcher\*.*"

  SetOutPath "$DOCUMENTS\ZUNTA"
  File /r "${DEPLOY_DIR}\testclient\*.*"
  CreateDirectory "$DOCUMENTS\ZUNTA\media"

  ; Started without parameters the launcher writes the zurun scheme's registry keys and quits.
  ExecWait '"$INSTDIR\ZUNTA_Run.exe"'

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "ZUNTA"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  ; The launcher writes below the classes root, or below the user's classes where it may not.
  DeleteRegKey HKCR "ZURUN"
  DeleteRegKey HKCU "Software\Classes\ZURUN"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  Delete "$DOCUMENTS\ZUNTA\ZUNTA_Test.EXE"
  !insertmacro RemoveRuntime "$DOCUMENTS\ZUNTA"

  Delete "$INSTDIR\ZUNTA_Run.exe"
  Delete "$INSTDIR\ZUNTA_Run.png"
  Delete "$INSTDIR\uninstall.exe"
  !insertmacro RemoveRuntime "$INSTDIR"
  ; Only when nothing else is left in it.
  RMDir "$INSTDIR"
SectionEnd

; Windows installer of the ZUNTA test programs, for every student of a computer or for one user.
;   per-machine (run elevated):  $PROGRAMFILES64\ZUNTA, the zurun scheme below
;                                HKLM\Software\Classes (HKEY_CLASSES_ROOT), the uninstall entry
;                                below HKLM
;   per-user (not elevated, or /CurrentUser):  $LOCALAPPDATA\Programs\ZUNTA, the scheme below
;                                HKCU\Software\Classes, the uninstall entry below HKCU
; The install folder holds the launcher with its runtime and testclient\, the master copy of the
; test client with its runtime; at each link the launcher copies that master into the running
; user's My Documents\ZUNTA and starts it from there. Nothing is written into any My Documents.
; An earlier install of the same kind is replaced in place (its folder read from the uninstall
; entry when no /D= is given).
; Silent: ZUNTA_Setup-<version>.exe /S [/CurrentUser] [/D=<install folder>]   (/D= last);
;         <install folder>\uninstall.exe /S
;
; Build (scripts/windows-nsis does it): makensis -DDEPLOY_DIR=<folder> zunta.nsi, where
; <folder> is what scripts/windows-deploy lays out:
;   launcher\   ZUNTA_Run.exe, ZUNTA_Run.png, DLLs and the plugin folders
;   testclient\ ZUNTA_Test.EXE, DLLs and the plugin folders
; Optionally -DOUT_DIR=<folder of the installer>, -DVERSION=<x.y.z> and -DSIGN=<command>.

; A 64-bit stub, as the programs are: a 32-bit one needs the 32-bit layer, which a
; 64-bit-only Wine (where the installer is tested) lacks; there it ends at once with code 0,
; having done nothing.
Target amd64-unicode
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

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
; No InstallDir: an empty $INSTDIR in .onInit tells that no /D= was given.
; "highest": an administrator is asked to elevate (per-machine), a student runs it as is
; (per-user).
RequestExecutionLevel highest
; Both programs carry the same Qt DLLs: with a dictionary larger than one program's runtime
; (about 30 MB) the second copy costs next to nothing, halving the installer.
SetCompressor /SOLID lzma
SetCompressorDictSize 64

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1042 "ProductName" "ZUNTA"
VIAddVersionKey /LANG=1042 "FileDescription" "ZUNTA Setup"
VIAddVersionKey /LANG=1042 "LegalCopyright" "ZUNTA"
VIAddVersionKey /LANG=1042 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1042 "ProductVersion" "${VERSION}"

; -DSIGN=<command>: signs the file it is given in place (scripts/windows-nsis passes
; scripts/windows-sign); the uninstaller before it is packed, so it lands signed, and the setup.
!ifdef SIGN
  !uninstfinalize '${SIGN} "%1"' = 0
  !finalize '${SIGN} "%1"' = 0
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ZUNTA"
!define SCHEME_KEY "Software\Classes\ZURUN"

; The Qt runtime scripts/windows-deploy puts beside each program: its DLLs and the plugin
; folders of its PLUGINS list. Only these go, never the whole folder: My Documents\ZUNTA also
; holds the student's media folder (with the outbox and the progress file), Result.txt and the
; launcher's run folder, and /D= may have named a folder of other programs.
; scripts/windows-nsis refuses a deploy folder with anything else in it.
!macro RemoveRuntime DIR
  Delete "${DIR}\*.dll"
  RMDir /r "${DIR}\iconengines"
  RMDir /r "${DIR}\imageformats"
  RMDir /r "${DIR}\platforms"
  RMDir /r "${DIR}\styles"
  RMDir /r "${DIR}\tls"
!macroend

; What the deploy folder put into the install folder, and the uninstaller.
!macro RemovePrograms
  Delete "$INSTDIR\ZUNTA_Run.exe"
  Delete "$INSTDIR\ZUNTA_Run.png"
  !insertmacro RemoveRuntime "$INSTDIR"
  Delete "$INSTDIR\testclient\ZUNTA_Test.EXE"
  !insertmacro RemoveRuntime "$INSTDIR\testclient"
  RMDir "$INSTDIR\testclient"
  Delete "$INSTDIR\uninstall.exe"
!macroend

; The scheme and the uninstall entry below ROOT, when they belong to the install in $INSTDIR:
; an install of the other kind (another folder, the other root) keeps its own.
!macro RemoveOwnKeys ROOT
  ReadRegStr $0 ${ROOT} "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    DeleteRegKey ${ROOT} "${UNINSTALL_KEY}"
  ${EndIf}
  ReadRegStr $0 ${ROOT} "${SCHEME_KEY}\shell\open\command" ""
  ${If} $0 == '"$INSTDIR\ZUNTA_Run.exe" %1'
    DeleteRegKey ${ROOT} "${SCHEME_KEY}"
  ${EndIf}
!macroend

!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Korean"

Var PerUser

; Which kind of install: SHCTX (and the shell folders) are HKCU and the user's own for
; per-user, HKLM and the machine's for per-machine.
Function .onInit
  SetRegView 64
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/CurrentUser" $R1
  ${IfNot} ${Errors}
    StrCpy $PerUser 1
  ${Else}
    UserInfo::GetAccountType
    Pop $R1
    ${If} $R1 == "Admin"
      StrCpy $PerUser 0
    ${Else}
      StrCpy $PerUser 1
    ${EndIf}
  ${EndIf}
  ${If} $PerUser == 1
    SetShellVarContext current
  ${Else}
    SetShellVarContext all
  ${EndIf}
  ${If} $INSTDIR == ""
    ; An upgrade goes where the earlier version is.
    ReadRegStr $INSTDIR SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${EndIf}
  ${If} $INSTDIR == ""
    ${If} $PerUser == 1
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\ZUNTA"
    ${Else}
      StrCpy $INSTDIR "$PROGRAMFILES64\ZUNTA"
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "ZUNTA"
  ; An earlier version in this folder goes first, or a file the newer one no longer has would
  ; stay. Only when it is there: a /D= folder of other programs keeps its DLLs.
  ${If} ${FileExists} "$INSTDIR\ZUNTA_Run.exe"
  ${AndIf} ${FileExists} "$INSTDIR\uninstall.exe"
    !insertmacro RemovePrograms
  ${EndIf}

  SetOutPath "$INSTDIR"
  File /r "${DEPLOY_DIR}\launcher\*.*"
  SetOutPath "$INSTDIR\testclient"
  File /r "${DEPLOY_DIR}\testclient\*.*"
  SetOutPath "$INSTDIR"

  ; The keys the launcher writes when started without a link (platform/registry_scheme.cpp),
  ; and nothing else in them.
  DeleteRegKey SHCTX "${SCHEME_KEY}"
  WriteRegStr SHCTX "${SCHEME_KEY}" "" "URL:ZURUN (ZUNTA Launcher)"
  WriteRegDWORD SHCTX "${SCHEME_KEY}" "EditFlags" 2
  WriteRegStr SHCTX "${SCHEME_KEY}" "Source Filter" ""
  WriteRegStr SHCTX "${SCHEME_KEY}" "URL Protocol" ""
  WriteRegStr SHCTX "${SCHEME_KEY}\shell\open\command" "" '"$INSTDIR\ZUNTA_Run.exe" %1'

  WriteUninstaller "$INSTDIR\uninstall.exe"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "ZUNTA"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "ZUNTA"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ZUNTA_Run.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  ; The uninstaller knows its kind by the keys that name its folder.
  !insertmacro RemoveOwnKeys HKLM
  !insertmacro RemoveOwnKeys HKCU

  !insertmacro RemovePrograms
  ; Only when nothing else is left in it.
  RMDir "$INSTDIR"

  ; The copy the launcher made for the user who uninstalls (other users' copies stay: without
  ; the launcher and the scheme nothing starts them), and a copy it left half made.
  SetShellVarContext current
  Delete "$DOCUMENTS\ZUNTA\ZUNTA_Test.EXE"
  Delete "$DOCUMENTS\ZUNTA\ZUNTA_Test.files"
  !insertmacro RemoveRuntime "$DOCUMENTS\ZUNTA"
  RMDir /r "$DOCUMENTS\ZUNTA\ZUNTA_RUN\testclient.new"
SectionEnd

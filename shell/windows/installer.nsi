; The per-user installer of the Windows program, built by makensis (velvaro_windows_installer() in
; cmake/VelvaroWindows.cmake passes the defines below).
;
; Switches (before /ARGS; case-sensitive):
;   /S        silent: no window at all
;   /P        passive: progress only, no questions, closes itself
;   /R        start the program again when the install is done
;   /UPDATE   an update of an existing install: keep its folder, ask for none
;   /ARGS ... everything after it, verbatim, is the program's command line for /R
;
; Defines: PRODUCT_NAME, PRODUCT_VERSION, IDENTIFIER, COMPANY, EXE_FILE (the built executable),
; ICON_FILE, OUT_FILE.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma
ManifestDPIAware false

!include LogicLib.nsh
!include Win\COM.nsh
!include Win\Propkey.nsh

!define EXE_NAME "velvaro.exe"
!define UNINSTALLER "uninstall.exe"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${IDENTIFIER}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define SCHEME_KEY "Software\Classes\velvaro"

Name "${PRODUCT_NAME}"
OutFile "${OUT_FILE}"
Icon "${ICON_FILE}"
UninstallIcon "${ICON_FILE}"
; The user's own programs folder (FOLDERID_UserProgramFiles); an earlier install's folder wins.
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT_NAME}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

Var Switches     ; the command line between the installer's path and /ARGS
Var ProgramArgs  ; the command line after /ARGS
Var Passive
Var Restart
Var Update

Page directory SkipUnlessAsking
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

LoadLanguageFile "${NSISDIR}\Contrib\Language files\German.nlf"

; ---- command line ----

; $0 = the command line after the leading program path (quoted or not).
!macro SKIP_PROGRAM_PATH
  StrCpy $0 $CMDLINE
  StrCpy $1 $0 1
  ${If} $1 == '"'
    StrCpy $0 $0 "" 1
    ${Do}
      StrCpy $1 $0 1
      StrCpy $0 $0 "" 1
      ${If} $1 == '"'
      ${OrIf} $1 == ""
        ${Break}
      ${EndIf}
    ${Loop}
  ${Else}
    ${Do}
      StrCpy $1 $0 1
      StrCpy $0 $0 "" 1
      ${If} $1 == ' '
      ${OrIf} $1 == ""
        ${Break}
      ${EndIf}
    ${Loop}
  ${EndIf}
!macroend

; Splits the command line into $Switches and $ProgramArgs at the first whole token /ARGS.
Function ReadCommandLine
  Push $0
  Push $1
  Push $2
  !insertmacro SKIP_PROGRAM_PATH
  StrCpy $Switches " $0 "
  StrCpy $ProgramArgs ""
  StrCpy $2 0
  ${Do}
    StrCpy $1 $Switches 7 $2
    ${If} $1 == ""
      ${Break}
    ${EndIf}
    ${If} $1 S== " /ARGS "
      IntOp $1 $2 + 7
      StrCpy $ProgramArgs $Switches "" $1
      StrCpy $ProgramArgs $ProgramArgs -1  ; the blank added above
      StrCpy $Switches $Switches $2
      StrCpy $Switches "$Switches "
      ${Break}
    ${EndIf}
    IntOp $2 $2 + 1
  ${Loop}
  ; NSIS keeps at most NSIS_MAX_STRLEN - 1 characters of the command line: arguments that reach
  ; that length may be cut, and the program then starts without them rather than with a cut one.
  StrLen $1 $CMDLINE
  IntOp $2 ${NSIS_MAX_STRLEN} - 1
  ${If} $1 >= $2
    StrCpy $ProgramArgs ""
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Push " /X " (the switch with a blank either side); pops "1" when $Switches holds it as a token.
Function HasSwitch
  Exch $0
  Push $1
  Push $2
  Push $3
  StrLen $3 $0
  StrCpy $2 0
  StrCpy $1 "0"
  ${Do}
    StrCpy $1 $Switches $3 $2
    ${If} $1 == ""
      StrCpy $1 "0"
      ${Break}
    ${EndIf}
    ${If} $1 S== $0
      StrCpy $1 "1"
      ${Break}
    ${EndIf}
    IntOp $2 $2 + 1
  ${Loop}
  StrCpy $0 $1
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

!macro READ_SWITCH var switch
  Push " ${switch} "
  Call HasSwitch
  Pop ${var}
!macroend

Function .onInit
  SetShellVarContext current
  Call ReadCommandLine
  !insertmacro READ_SWITCH $Passive "/P"
  !insertmacro READ_SWITCH $Restart "/R"
  !insertmacro READ_SWITCH $Update "/UPDATE"
  ${If} $Passive == "1"
    SetAutoClose true
  ${EndIf}
FunctionEnd

Function SkipUnlessAsking
  ${If} $Passive == "1"
  ${OrIf} $Update == "1"
    Abort
  ${EndIf}
FunctionEnd

; ---- install ----

; The program being updated ends right after it starts the installer: wait until its executable
; can be replaced (up to 15 s), then ask (interactive) or give up (passive, silent).
Function WaitForExecutable
  Push $0
  Push $1
  StrCpy $1 0
  ${DoWhile} ${FileExists} "$INSTDIR\${EXE_NAME}"
    ClearErrors
    FileOpen $0 "$INSTDIR\${EXE_NAME}" a
    ${IfNot} ${Errors}
      FileClose $0
      ${Break}
    ${EndIf}
    IntOp $1 $1 + 1
    ${If} $1 >= 30
      ${If} $Passive == "1"
      ${OrIf} ${Silent}
        SetErrorLevel 2
        Quit
      ${EndIf}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT_NAME} läuft noch. Bitte beende das Programm und versuche es erneut." /SD IDCANCEL IDRETRY +3
      SetErrorLevel 2
      Quit
      StrCpy $1 0
    ${EndIf}
    Sleep 500
  ${Loop}
  Pop $1
  Pop $0
FunctionEnd

; The Start-menu shortcut, carrying the application's AppUserModelID so that its notifications
; and taskbar button belong to it.
Function CreateStartMenuShortcut
  Push $0
  Push $1
  Push $2
  Push $3
  Delete "${SHORTCUT}"
  !insertmacro ComHlpr_CreateInProcInstance ${CLSID_ShellLink} ${IID_IShellLink} r0 ""
  ${If} $0 P<> 0
    ${IShellLink::SetPath} $0 '("$INSTDIR\${EXE_NAME}")'
    ${IShellLink::SetWorkingDirectory} $0 '("$INSTDIR")'
    ${IShellLink::SetIconLocation} $0 '("$INSTDIR\${EXE_NAME}",0)'
    ${IUnknown::QueryInterface} $0 '("${IID_IPropertyStore}",.r1)'
    ${If} $1 P<> 0
      System::Call '*${SYSSTRUCT_PROPERTYKEY}(${PKEY_AppUserModel_ID})p.r2'
      System::Call '*${SYSSTRUCT_PROPVARIANT}(${VT_LPWSTR},,w "${IDENTIFIER}")p.r3'
      ${IPropertyStore::SetValue} $1 '($2,$3)'
      ${IPropertyStore::Commit} $1 ""
      System::Free $2
      System::Free $3
      ${IUnknown::Release} $1 ""
    ${EndIf}
    ${IUnknown::QueryInterface} $0 '("${IID_IPersistFile}",.r1)'
    ${If} $1 P<> 0
      ${IPersistFile::Save} $1 '("${SHORTCUT}",1)'
      ${IUnknown::Release} $1 ""
    ${EndIf}
    ${IUnknown::Release} $0 ""
  ${EndIf}
  ${IfNot} ${FileExists} "${SHORTCUT}"
    CreateShortcut "${SHORTCUT}" "$INSTDIR\${EXE_NAME}"
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Section
  SetOutPath "$INSTDIR"
  Call WaitForExecutable
  File "/oname=${EXE_NAME}" "${EXE_FILE}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  Call CreateStartMenuShortcut

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${PRODUCT_VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$\"$INSTDIR\${EXE_NAME}$\""
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\${UNINSTALLER}$\""
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\${UNINSTALLER}$\" /S"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function .onInstSuccess
  ${If} $Restart == "1"
    Exec '"$INSTDIR\${EXE_NAME}" $ProgramArgs'
  ${EndIf}
FunctionEnd

; ---- uninstall ----

Function un.onInit
  SetShellVarContext current
FunctionEnd

; Removes `delete_key` (or only `value` when `delete_key` is "") when `value` under `key` names our
; executable, so that another install's entry stays.
!macro REMOVE_IF_OURS root key value delete_key
  ClearErrors
  ReadRegStr $0 ${root} "${key}" "${value}"
  ${IfNot} ${Errors}
    Push $0
    Call un.NamesOurExecutable
    Pop $1
    ${If} $1 == "1"
      !if "${delete_key}" == ""
        DeleteRegValue ${root} "${key}" "${value}"
      !else
        DeleteRegKey ${root} "${delete_key}"
      !endif
    ${EndIf}
  ${EndIf}
!macroend

; Pops "1" when the text on the stack begins with our executable's path, quoted or not.
Function un.NamesOurExecutable
  Exch $0
  Push $1
  Push $2
  StrCpy $2 "$INSTDIR\${EXE_NAME}"
  StrLen $1 $2
  StrCpy $1 $0 $1
  ${If} $1 == $2
    StrCpy $0 "1"
  ${Else}
    StrCpy $2 '"$2"'
    StrLen $1 $2
    StrCpy $1 $0 $1
    ${If} $1 == $2
      StrCpy $0 "1"
    ${Else}
      StrCpy $0 "0"
    ${EndIf}
  ${EndIf}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

Section Uninstall
  Delete "${SHORTCUT}"
  Delete "$INSTDIR\${EXE_NAME}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  ; What the program registered for itself: launch at login and its link scheme. Its settings in
  ; the roaming application data stay, as they are the user's.
  !insertmacro REMOVE_IF_OURS HKCU "${RUN_KEY}" "${PRODUCT_NAME}" ""
  !insertmacro REMOVE_IF_OURS HKCU "${SCHEME_KEY}\shell\open\command" "" "${SCHEME_KEY}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

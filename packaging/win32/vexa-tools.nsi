; The installer of vexa tools for Windows (x86-64), made on Linux by
; packaging/win32/make_installer.cmake:
;   makensis -DVERSION=1.0.0 -DFILES=files.nsh -DSTAGE=dir -DOUTFILE=setup.exe vexa-tools.nsi
; FILES names the staged files (macros VEXA_INSTALL_FILES and
; VEXA_UNINSTALL_FILES), and defines VEXA_STUDIO when the studio page
; (studio\vexa-studio.html) is among them: it gets an entry in the user's
; Start menu, "vexa studio", which opens it in the default browser.
;
; It installs for the user who runs it, without administrator rights, into
; the user's own programs folder (%LOCALAPPDATA%\Programs\vexa-tools), or
; into Program Files when run as administrator; /D=FOLDER chooses another.
; The folder is added to the user's PATH (HKCU\Environment), and the
; uninstaller is registered for the user (HKCU ...\Uninstall\vexa-tools).
; /S installs silently, and the uninstaller takes /S too; /CurrentUser
; installs into the user's own folder even when run as administrator.
;
; PATH: NSIS holds a string of NSIS_MAX_STRLEN characters at most (1024 in
; Debian's build), and a registry value longer than that cannot be read
; whole.  A PATH that cannot be read whole, or that would come out longer,
; is left as it is: the installer says so and ends with status 3 (the
; programs are installed), and the folder has to be added by hand.  The
; uninstaller takes out only the entry the installer put in, and likewise
; leaves a PATH it cannot read whole, with status 3.
;
; Exit status: 0 done; 1 cancelled by the user; 2 stopped by an error (a
; file that cannot be written); 3 installed, but the PATH was not changed.

!ifndef VERSION | FILES | STAGE | OUTFILE
  !error "define VERSION, FILES, STAGE and OUTFILE (see the top of this file)"
!endif
!pragma warning error all

Unicode true
Target amd64-unicode
ManifestSupportedOS all
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include LogicLib.nsh
!include WinMessages.nsh
!include FileFunc.nsh
!include ${FILES}

!define NAME "vexa tools"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\vexa-tools"
!define ENV_KEY "Environment"
!define PATH_STATUS 3

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
; Where an earlier install went, when there is one; else .onInit chooses.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
; A file that cannot be written stops the install (status 2), silent or not:
; it is never skipped.
AllowSkipFiles off
ShowInstDetails show
ShowUninstDetails show
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${NAME} ${VERSION} installer"
VIAddVersionKey "LegalCopyright" "See LICENSE.txt"

LicenseData "${STAGE}/LICENSE.txt"
Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  ; $INSTDIR is set already when /D was given or an earlier install is found.
  ; /CurrentUser: the user's own folder even when run as administrator.
  ${If} $INSTDIR == ""
    UserInfo::GetAccountType
    Pop $0
    ${GetParameters} $1
    ClearErrors
    ${GetOptions} $1 "/CurrentUser" $2
    ${IfNot} ${Errors}
      StrCpy $0 "User"
    ${EndIf}
    ${If} $0 == "Admin"
      StrCpy $INSTDIR "$PROGRAMFILES64\vexa-tools"
    ${Else}
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\vexa-tools"
    ${EndIf}
  ${EndIf}
FunctionEnd

; ---- The user's PATH, without plugins and without cutting it short ----
;
; PathRead: $R0 = the user's PATH, $R1 = "ok", "none" (no PATH) or "long"
; (there is one, but it is longer than NSIS can hold, or not a string).
; ReadRegStr fails in the same way for a value that is missing and one that
; does not fit, so the values are looked through by name to tell them apart.
; PathHas: $R2 = 1 when an entry of $R0 is $INSTDIR (with or without a
; closing backslash; letter case does not count), else 0.
; PathWithout: $R3 = $R0 without those entries; the others stay as they are.
!macro VEXA_PATH_FUNCTIONS un
Function ${un}PathRead
  ClearErrors
  ReadRegStr $R0 HKCU "${ENV_KEY}" "Path"
  ${IfNot} ${Errors}
    StrCpy $R1 "ok"
    Return
  ${EndIf}
  StrCpy $R0 ""
  StrCpy $R1 "none"
  StrCpy $0 0
  ${Do}
    ClearErrors
    EnumRegValue $1 HKCU "${ENV_KEY}" $0
    ${If} ${Errors}
    ${OrIf} $1 == ""
      ${Break}
    ${EndIf}
    ${If} $1 == "Path"
      StrCpy $R1 "long"
      ${Break}
    ${EndIf}
    IntOp $0 $0 + 1
  ${Loop}
FunctionEnd

; Walks the entries of $R0 (split at ';'): $R2 as PathHas, $R3 as PathWithout.
Function ${un}PathWalk
  StrCpy $R2 0
  StrCpy $R3 ""
  StrCpy $0 $R0      ; what is left to walk
  StrCpy $3 0        ; entries kept so far
  ${Do}
    ; $1 = the next entry, $0 = the rest after its ';' ($2 = 1 when there was one)
    StrCpy $4 0
    StrCpy $2 0
    ${Do}
      StrCpy $5 $0 1 $4
      ${If} $5 == ""
        ${Break}
      ${EndIf}
      ${If} $5 == ";"
        StrCpy $2 1
        ${Break}
      ${EndIf}
      IntOp $4 $4 + 1
    ${Loop}
    StrCpy $1 $0 $4
    IntOp $4 $4 + 1
    StrCpy $0 $0 "" $4
    ${If} $1 == $INSTDIR
    ${OrIf} $1 == "$INSTDIR\"
      StrCpy $R2 1
    ${Else}
      ${If} $3 > 0
        StrCpy $R3 "$R3;"
      ${EndIf}
      StrCpy $R3 "$R3$1"
      IntOp $3 $3 + 1
    ${EndIf}
    ${If} $2 == 0
      ${Break}
    ${EndIf}
  ${Loop}
FunctionEnd

Function ${un}PathNotify
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
FunctionEnd
!macroend
!insertmacro VEXA_PATH_FUNCTIONS ""
!insertmacro VEXA_PATH_FUNCTIONS "un."

Function PathAdd
  Call PathRead
  ${If} $R1 == "long"
    StrCpy $R9 "Your PATH is longer than this installer can edit (${NSIS_MAX_STRLEN} characters) and is left as it is. Add $INSTDIR to it by hand to run the programs by name."
    Goto refused
  ${EndIf}
  Call PathWalk
  ${If} $R2 == 1
    DetailPrint "PATH already has $INSTDIR"
    Return
  ${EndIf}
  ${If} $R0 == ""
    StrCpy $R4 $INSTDIR
  ${Else}
    StrCpy $5 $R0 1 -1
    ${If} $5 == ";"
      StrCpy $R4 "$R0$INSTDIR"
    ${Else}
      StrCpy $R4 "$R0;$INSTDIR"
    ${EndIf}
  ${EndIf}
  ; The longest string NSIS holds is one short of NSIS_MAX_STRLEN; a longer
  ; one would have been cut short.
  StrLen $6 $R0
  StrLen $7 $INSTDIR
  IntOp $6 $6 + $7
  IntOp $6 $6 + 1
  ${If} $6 >= ${NSIS_MAX_STRLEN}
    StrCpy $R9 "Your PATH would come out longer than this installer can write (${NSIS_MAX_STRLEN} characters) and is left as it is. Add $INSTDIR to it by hand to run the programs by name."
    Goto refused
  ${EndIf}
  ClearErrors
  WriteRegExpandStr HKCU "${ENV_KEY}" "Path" $R4
  ${If} ${Errors}
    StrCpy $R9 "Your PATH cannot be written; add $INSTDIR to it by hand to run the programs by name."
    Goto refused
  ${EndIf}
  ; The uninstaller takes out only what the installer put in.
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "PathAdded" 1
  DetailPrint "Added $INSTDIR to the PATH"
  Call PathNotify
  Return
refused:
  DetailPrint $R9
  MessageBox MB_OK|MB_ICONEXCLAMATION $R9 /SD IDOK
  SetErrorLevel ${PATH_STATUS}
FunctionEnd

Function un.PathRemove
  ClearErrors
  ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "PathAdded"
  ${If} ${Errors}
  ${OrIf} $0 != 1
    Return
  ${EndIf}
  Call un.PathRead
  ${If} $R1 == "none"
    Return
  ${EndIf}
  ${If} $R1 == "long"
    StrCpy $R9 "Your PATH is longer than this uninstaller can edit (${NSIS_MAX_STRLEN} characters) and is left as it is. Take $INSTDIR out of it by hand."
    DetailPrint $R9
    MessageBox MB_OK|MB_ICONEXCLAMATION $R9 /SD IDOK
    SetErrorLevel ${PATH_STATUS}
    Return
  ${EndIf}
  Call un.PathWalk
  ${If} $R2 == 0
    Return
  ${EndIf}
  ${If} $R3 == ""
    DeleteRegValue HKCU "${ENV_KEY}" "Path"
  ${Else}
    WriteRegExpandStr HKCU "${ENV_KEY}" "Path" $R3
  ${EndIf}
  DetailPrint "Took $INSTDIR out of the PATH"
  Call un.PathNotify
FunctionEnd

Section "vexa tools"
  SetOverwrite on
  !insertmacro VEXA_INSTALL_FILES
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
!ifdef VEXA_STUDIO
  CreateShortCut "$SMPROGRAMS\vexa studio.lnk" "$INSTDIR\studio\vexa-studio.html" "" "" 0 SW_SHOWNORMAL "" "Draw, import and compose vexa pictures"
!endif

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  Call PathAdd
SectionEnd

Section "Uninstall"
  Call un.PathRemove
  !insertmacro VEXA_UNINSTALL_FILES
!ifdef VEXA_STUDIO
  Delete "$SMPROGRAMS\vexa studio.lnk"
!endif
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: files of the user's own in the folder stay.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; (Started without _?=, as Windows starts it, the uninstaller runs as a
  ; copy of itself, %TEMP%\~nsuN.tmp\Un.exe, which is deleted as it ends;
  ; the empty folder stays, as NSIS leaves it.)
SectionEnd

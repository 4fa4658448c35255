; The setup program of Plurana, built by the build with makensis:
;   makensis -DVERSION=2.6.0 -DVERSION_TEXT=2.6 -DBINDIR=<build>/bin -DOUTFILE=<file> Plurana.nsi
; Installs the deliverables into "Program Files\Plurana" (or a folder the user picks), stops a
; running copy in order first (through PLISEX.dll, so that its hidden windows are shown again),
; registers the shell extensions, creates the start-menu entries and an uninstaller.
;
; Command line (besides NSIS's own /S and /D=folder):
;   /AUTOSTART        start Plurana at log-on (the "Start at log-on" component)
;   /RUN              start Plurana at the end of a silent setup (the finish page asks otherwise)
; Uninstaller: /S and /REMOVESETTINGS (remove the user's settings too; asked when not silent).
; A running copy is always started again after setup.
; Exit codes: 0 done, 1 cancelled or failed, 2 aborted by a script error, 3 Plurana could not be
; stopped.

Unicode false
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!ifndef VERSION
  !error "VERSION is not defined (makensis -DVERSION=x.y.z)"
!endif
!ifndef BINDIR
  !error "BINDIR is not defined (the folder of the built binaries)"
!endif
!ifndef SRCDIR
  !define SRCDIR "."
!endif
!ifndef VERSION_TEXT
  !define VERSION_TEXT "${VERSION}"
!endif
!ifndef OUTFILE
  !define OUTFILE "Plurana-${VERSION}-setup.exe"
!endif

!define PRODUCT "Plurana"
!define REGKEY "Software\Quarrowin\Plurana"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Plurana"
!define RUNKEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define STOP_WAIT_STEPS 120 ; half seconds: a switch with many windows may take a while to undo

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

Name "${PRODUCT} ${VERSION_TEXT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\${PRODUCT}"
InstallDirRegKey HKLM "${REGKEY}" "InstallDir"
BrandingText "${PRODUCT} ${VERSION_TEXT}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "Quarrowin"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Quarrowin"

!define MUI_ICON "${SRCDIR}\..\pl\resources\plurana.ico"
!define MUI_UNICON "${SRCDIR}\..\pl\resources\plurana.ico"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${SRCDIR}\license.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\pl.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT} now"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\readme.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Var wasRunning   ; 1 when setup stopped a running copy (it is started again at the end)
Var runAtEnd     ; 1 when /RUN was given

; Stops a running Plurana in order: WM_CLOSE through PLISEX.dll, then waits until its mutex is
; gone. A copy that will not close (a dialog of it is open) is reported: the user may retry;
; a silent run ends with exit code 3 instead of replacing files under a running program.
!macro DEFINE_STOP_PLURANA prefix
Function ${prefix}StopPlurana
  InitPluginsDir
  SetOutPath "$PLUGINSDIR"
  File "${BINDIR}\PLISEX.dll"
  StrCpy $wasRunning 0
  retry:
    System::Call '"$PLUGINSDIR\PLISEX.dll"::IsRunning() i .r0'
    ${If} $0 != 1
      Goto done
    ${EndIf}
    StrCpy $wasRunning 1
    DetailPrint "Closing the running ${PRODUCT} (the windows of every desktop are shown again)..."
    System::Call '"$PLUGINSDIR\PLISEX.dll"::StopPlurana() i .r0'
    StrCpy $1 0
    wait:
      System::Call '"$PLUGINSDIR\PLISEX.dll"::IsRunning() i .r0'
      ${If} $0 != 1
        DetailPrint "${PRODUCT} has closed."
        Goto done
      ${EndIf}
      IntOp $1 $1 + 1
      ${If} $1 >= ${STOP_WAIT_STEPS}
        Goto stuck
      ${EndIf}
      Sleep 500
      Goto wait
  stuck:
    IfSilent 0 ask
      DetailPrint "${PRODUCT} is still running and did not close."
      SetErrorLevel 3
      Quit
  ask:
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT} is still running and did not close.$\r$\n$\r$\nA dialog of ${PRODUCT} may be open: close it, then choose Retry." IDRETRY retry
    SetErrorLevel 3
    Quit
  done:
  SetOutPath "$TEMP"
FunctionEnd
!macroend
!insertmacro DEFINE_STOP_PLURANA ""
!insertmacro DEFINE_STOP_PLURANA "un."

; Removes a file that other processes may still have mapped: the hooks library stays loaded in
; programs that were hooked until they exit, and Windows neither deletes nor overwrites a mapped
; file, though it renames one. So the file is moved aside (into the temporary folder, else within
; its own folder) and deleted when the system restarts.
!macro DELETE_IN_USE path
  Delete "${path}"
  ${If} ${FileExists} "${path}"
    GetTempFileName $0
    Delete $0
    ClearErrors
    Rename "${path}" "$0"
    ${If} ${Errors}
      GetTempFileName $0 "$INSTDIR"
      Delete $0
      Rename "${path}" "$0"
    ${EndIf}
    Delete /REBOOTOK "$0"
  ${EndIf}
!macroend

; Deletes a file that a process which is ending may still hold (the uninstaller's first copy, a
; program closing under load): tries again every half second for up to ten seconds.
!macro DELETE_WHEN_FREE path
  StrCpy $R9 0
  ${Do}
    Delete "${path}"
    ${IfNot} ${FileExists} "${path}"
      ${Break}
    ${EndIf}
    IntOp $R9 $R9 + 1
    ${If} $R9 >= 20
      DetailPrint "Could not delete ${path}"
      ${Break}
    ${EndIf}
    Sleep 500
  ${Loop}
!macroend

; Registers (or unregisters) a shell extension with regsvr32; a failure is reported, not fatal.
!macro REGSVR flags file
  ${If} ${FileExists} "${file}"
    ExecWait '"$SYSDIR\regsvr32.exe" /s ${flags} "${file}"' $0
    ${If} $0 != 0
      DetailPrint "regsvr32 ${flags} ${file} failed ($0)"
    ${EndIf}
  ${EndIf}
!macroend


Section "${PRODUCT}" SecMain
  SectionIn RO
  Call StopPlurana

  SetOutPath "$INSTDIR"
  !insertmacro DELETE_IN_USE "$INSTDIR\plHooks.dll"
  File "${BINDIR}\pl.exe"
  File "${BINDIR}\plHooks.dll"
  File "${BINDIR}\plcmd.exe"
  File "${BINDIR}\PLISEX.dll"
!if /FileExists "${BINDIR}\plCtxMenuHandler.dll"
  !insertmacro DELETE_IN_USE "$INSTDIR\plCtxMenuHandler.dll"
  File "${BINDIR}\plCtxMenuHandler.dll"
!endif
!if /FileExists "${BINDIR}\plDeskBand.dll"
  !insertmacro DELETE_IN_USE "$INSTDIR\plDeskBand.dll"
  File "${BINDIR}\plDeskBand.dll"
!endif
!if /FileExists "${BINDIR}\Plurana.chm"
  File "${BINDIR}\Plurana.chm"
!endif
  File "${SRCDIR}\readme.txt"
  File "${SRCDIR}\license.txt"
  File "${SRCDIR}\Configuring AutoStartup.txt"

  ; Where the program and its extensions look for their folder.
  WriteRegStr HKLM "${REGKEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${REGKEY}" "InstallDir" "$INSTDIR"

  !insertmacro REGSVR "" "$INSTDIR\plCtxMenuHandler.dll"
  !insertmacro REGSVR "" "$INSTDIR\plDeskBand.dll"

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\Start ${PRODUCT}.lnk" "$INSTDIR\pl.exe" "" "$INSTDIR\pl.exe" 0 \
    SW_SHOWNORMAL "" "${PRODUCT}"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\Readme.lnk" "$INSTDIR\readme.txt" "" "" 0 SW_SHOWNORMAL "" "Readme"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\License.lnk" "$INSTDIR\license.txt" "" "" 0 SW_SHOWNORMAL "" "License"
  ${If} ${FileExists} "$INSTDIR\Plurana.chm"
    CreateShortCut "$SMPROGRAMS\${PRODUCT}\Help.lnk" "$INSTDIR\Plurana.chm" "" "" 0 SW_SHOWNORMAL "" "Help"
  ${EndIf}
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\uninstall.exe"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayName" "${PRODUCT} ${VERSION_TEXT}"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTKEY}" "Publisher" "Quarrowin"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\pl.exe"
  WriteRegStr HKLM "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTKEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoRepair" 1
SectionEnd

Section /o "Start ${PRODUCT} when I log on" SecAutoStart
  WriteRegStr HKCU "${RUNKEY}" "${PRODUCT}" '"$INSTDIR\pl.exe"'
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecMain} "The program, its window hooks, shell extensions, command-line tool and help."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecAutoStart} "Start ${PRODUCT} every time you log on to Windows."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; A copy that was running before setup runs again afterwards, as does one asked for by /RUN in a
; silent setup (the finish page's check box starts it in an interactive one).
Function .onInstSuccess
  ${If} $wasRunning == 1
    Exec '"$INSTDIR\pl.exe"'
  ${ElseIf} $runAtEnd == 1
  ${AndIf} ${Silent}
    Exec '"$INSTDIR\pl.exe"'
  ${EndIf}
FunctionEnd

Function .onInit
  StrCpy $runAtEnd 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/AUTOSTART" $R1
  ${IfNot} ${Errors}
    SectionGetFlags ${SecAutoStart} $R2
    IntOp $R2 $R2 | ${SF_SELECTED}
    SectionSetFlags ${SecAutoStart} $R2
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/RUN" $R1
  ${IfNot} ${Errors}
    StrCpy $runAtEnd 1
  ${EndIf}
FunctionEnd


Section "Uninstall"
  Call un.StopPlurana

  !insertmacro REGSVR "/u" "$INSTDIR\plCtxMenuHandler.dll"
  !insertmacro REGSVR "/u" "$INSTDIR\plDeskBand.dll"

  !insertmacro DELETE_WHEN_FREE "$INSTDIR\pl.exe"
  !insertmacro DELETE_IN_USE "$INSTDIR\plHooks.dll"
  Delete "$INSTDIR\plcmd.exe"
  Delete "$INSTDIR\PLISEX.dll"
  !insertmacro DELETE_IN_USE "$INSTDIR\plCtxMenuHandler.dll"
  !insertmacro DELETE_IN_USE "$INSTDIR\plDeskBand.dll"
  Delete "$INSTDIR\Plurana.chm"
  Delete "$INSTDIR\readme.txt"
  Delete "$INSTDIR\license.txt"
  Delete "$INSTDIR\Configuring AutoStartup.txt"
  !insertmacro DELETE_WHEN_FREE "$INSTDIR\uninstall.exe"

  ; The program's own start-menu folder: the entries above and the AutoStartup tree it creates.
  ; Shortcuts the user put into the AutoStartup folders stay unless the settings go too.
  Delete "$SMPROGRAMS\${PRODUCT}\Start ${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Readme.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\License.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Help.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Browse AutoStartup Folder.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Switch to\*.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}\Switch to"

  DeleteRegValue HKCU "${RUNKEY}" "${PRODUCT}"
  DeleteRegKey HKLM "${UNINSTKEY}"
  DeleteRegValue HKLM "${REGKEY}" "InstallDir"
  DeleteRegKey /ifempty HKLM "${REGKEY}"
  DeleteRegKey /ifempty HKLM "Software\Quarrowin"

  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/REMOVESETTINGS" $R1
  ${If} ${Errors}
    MessageBox MB_YESNO|MB_ICONQUESTION "Remove your ${PRODUCT} settings as well (desktop titles, hotkeys, passwords, AutoStartup folders and saved wallpapers)?" /SD IDNO IDYES removeSettings
    Goto keepSettings
  ${EndIf}
  removeSettings:
    DeleteRegKey HKCU "${REGKEY}"
    DeleteRegKey /ifempty HKCU "Software\Quarrowin"
    RMDir /r "$INSTDIR\Wallpaper"
    RMDir /r "$SMPROGRAMS\${PRODUCT}\AutoStartup"
    Goto settingsDone
  keepSettings:
    DeleteRegValue HKCU "${REGKEY}" "InstallDir"
  settingsDone:
  RMDir "$SMPROGRAMS\${PRODUCT}"
  RMDir "$INSTDIR"
SectionEnd

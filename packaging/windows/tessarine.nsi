; The Windows installer. By default it installs for the current user, so no administrator
; rights are asked for: the program goes to %LOCALAPPDATA%\Programs\Tessarine, the Start
; menu entry, the .tessarine association and the entry in "Apps & features" to the user's
; own profile and registry (HKCU). Started as administrator with /AllUsers, it installs the
; same for every user of the machine instead (Program Files, HKLM). The uninstaller removes
; exactly what was installed, file by file, and leaves alone anything else in the folder or
; the registry, such as a file the user saved there or a .tessarine association another
; program has taken over since.
;
; Built by make_installer.cmake, which passes:
;   VERSION  the program's version
;   STAGE    the folder holding the installed tree (program, README, licences, icon)
;   FILES    an include file with the InstallFiles and UninstallFiles macros for that tree
;   OUTFILE  the installer to write
; Silent use: setup.exe /S [/AllUsers] [/D=FOLDER], and uninstall.exe /S.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define PRODUCT "Tessarine"
!define PROG_ID "Tessarine.Session"
!define EXTENSION ".tessarine"
!define CLASSES "Software\Classes"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
; SHChangeNotify's SHCNE_ASSOCCHANGED: Explorer shows the new icon without a restart.
!define NOTIFY_ASSOCIATION_CHANGED "System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'"

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "${FILES}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"

!define MUI_ICON "${STAGE}/tessarine.ico"
!define MUI_UNICON "${STAGE}/tessarine.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\tessarine.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\licences"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show the licences of the libraries built into ${PRODUCT}"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Tessarine developers; see the licences folder"

; SHCTX, $SMPROGRAMS and the uninstall entry follow the shell context chosen here: the
; current user's (HKCU) unless /AllUsers asks for the machine's (HKLM).
Function .onInit
  SetShellVarContext current
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/AllUsers" $1
  ${IfNot} ${Errors}
    UserInfo::GetAccountType
    Pop $1
    ${If} $1 != "Admin"
      MessageBox MB_ICONSTOP "Installing for all users needs administrator rights: start the installer as administrator, or without /AllUsers to install for yourself." /SD IDOK
      SetErrorLevel 740 ; ERROR_ELEVATION_REQUIRED
      Quit
    ${EndIf}
    ; Only the default folder moves; a folder given with /D stays as given.
    ${If} $INSTDIR == "$LOCALAPPDATA\Programs\${PRODUCT}"
      StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
    ${EndIf}
    SetShellVarContext all
  ${EndIf}
FunctionEnd

; The uninstaller belongs to the machine-wide install when that one's entry names its folder.
Function un.onInit
  SetShellVarContext current
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    SetShellVarContext all
  ${EndIf}
FunctionEnd

Section "Install"
  !insertmacro InstallFiles
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "${SHORTCUT}" "$INSTDIR\tessarine.exe" "" "$INSTDIR\tessarine.ico" 0

  WriteRegStr SHCTX "${CLASSES}\${EXTENSION}" "" "${PROG_ID}"
  WriteRegStr SHCTX "${CLASSES}\${EXTENSION}" "Content Type" "application/x-tessarine"
  WriteRegStr SHCTX "${CLASSES}\${EXTENSION}\OpenWithProgids" "${PROG_ID}" ""
  WriteRegStr SHCTX "${CLASSES}\${PROG_ID}" "" "Tessarine session"
  WriteRegStr SHCTX "${CLASSES}\${PROG_ID}\DefaultIcon" "" "$INSTDIR\tessarine.ico"
  WriteRegStr SHCTX "${CLASSES}\${PROG_ID}\shell\open\command" "" '"$INSTDIR\tessarine.exe" "%1"'
  ${NOTIFY_ASSOCIATION_CHANGED}

  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Tessarine developers"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tessarine.ico"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  !insertmacro UninstallFiles
  Delete "$INSTDIR\uninstall.exe"
  ; Not /r: a folder the user has put files in stays, with those files. Its parent
  ; (%LOCALAPPDATA%\Programs) goes too if the install made it and nothing else is in it.
  RMDir "$INSTDIR"
  ${GetParent} "$INSTDIR" $0
  RMDir "$0"

  Delete "${SHORTCUT}"

  ; The extension is left to whichever program holds it now; only our own entries go.
  ReadRegStr $0 SHCTX "${CLASSES}\${EXTENSION}" ""
  ${If} $0 == "${PROG_ID}"
    DeleteRegValue SHCTX "${CLASSES}\${EXTENSION}" ""
    DeleteRegValue SHCTX "${CLASSES}\${EXTENSION}" "Content Type"
  ${EndIf}
  DeleteRegValue SHCTX "${CLASSES}\${EXTENSION}\OpenWithProgids" "${PROG_ID}"
  DeleteRegKey /ifempty SHCTX "${CLASSES}\${EXTENSION}\OpenWithProgids"
  DeleteRegKey /ifempty SHCTX "${CLASSES}\${EXTENSION}"
  DeleteRegKey SHCTX "${CLASSES}\${PROG_ID}"
  ${NOTIFY_ASSOCIATION_CHANGED}

  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd

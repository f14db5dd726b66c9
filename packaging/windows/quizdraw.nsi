; The Windows installer. scripts/windows.sh gives it:
;   VERSION  the program's version
;   SRC      a folder with bin\ (the programs, Qt and the modules) and
;            share\quizdraw\ (data, image, sound)
;   ICON     the program's icon
;   OUT      the installer to write
; Installed, the program has no data\ beside it, so it keeps the presenter's
; files in %APPDATA%\quizdraw and makes the sample bank there at its first
; start. The uninstaller removes only what the installer put down.
; A 64-bit installer for a 64-bit program: it writes the registry's and
; Program Files' own 64-bit places, and it runs on a 64-bit-only Wine.
Target amd64-unicode
!include "MUI2.nsh"

Name "知识竞赛抽题 ${VERSION}"
OutFile "${OUT}"
InstallDir "$PROGRAMFILES64\quizdraw"
InstallDirRegKey HKLM "Software\quizdraw" "InstallDir"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\quizdraw"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Section
  SetShellVarContext all
  SetOutPath "$INSTDIR\bin"
  File /r "${SRC}/bin/*.*"
  SetOutPath "$INSTDIR\share\quizdraw"
  File /r "${SRC}/share/quizdraw/*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\知识竞赛抽题.lnk" "$INSTDIR\bin\quizdraw.exe"
  CreateShortCut "$DESKTOP\知识竞赛抽题.lnk" "$INSTDIR\bin\quizdraw.exe"

  WriteRegStr HKLM "Software\quizdraw" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "知识竞赛抽题"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\bin\quizdraw.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\知识竞赛抽题.lnk"
  Delete "$DESKTOP\知识竞赛抽题.lnk"
  RMDir /r "$INSTDIR\bin"
  RMDir /r "$INSTDIR\share"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\quizdraw"
  ; %APPDATA%\quizdraw holds the presenter's banks and records: it stays.
SectionEnd

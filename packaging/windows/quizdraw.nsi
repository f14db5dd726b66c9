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
!define FIREWALL_RULE "quizdraw"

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

  ; The teams' phones reach the program's server over the hall's network.
  ; The program may take connections in on private networks only, never on
  ; public ones. A rule left by an earlier installation goes first, so that
  ; installing again does not add a second one. A system without the
  ; firewall's commands still gets the program: it is told, and goes on.
  nsExec::ExecToLog 'netsh advfirewall firewall delete rule name="${FIREWALL_RULE}" program="$INSTDIR\bin\quizdraw.exe"'
  Pop $0
  nsExec::ExecToLog 'netsh advfirewall firewall add rule name="${FIREWALL_RULE}" dir=in action=allow program="$INSTDIR\bin\quizdraw.exe" enable=yes profile=private'
  Pop $0
  StrCmp $0 "0" +2
    DetailPrint "没能添加防火墙规则（netsh 返回 $0）：手机答题需要在 Windows 防火墙中允许 quizdraw.exe 在专用网络上接受连接，请手动添加。"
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
  nsExec::ExecToLog 'netsh advfirewall firewall delete rule name="${FIREWALL_RULE}" program="$INSTDIR\bin\quizdraw.exe"'
  Pop $0
  ; %APPDATA%\quizdraw holds the presenter's banks and records: it stays.
SectionEnd

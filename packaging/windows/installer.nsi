; Zorvane's installer for 64-bit Windows, built on Linux with Debian's nsis by
; tools/windows-packages.sh:
;
;   makensis -DVERSION=2.0.0 -DSTAGE=<folder with the files> -DOUTFILE=<setup.exe>
;            -DICON=<zorvane.ico> installer.nsi
;
; Per user, without administrator rights, into %LOCALAPPDATA%\Programs\Zorvane
; (or the folder /D= names). The page folder "Zorvane配置文件" in the install
; folder is the user's: an upgrade never touches it, and the uninstaller leaves
; it unless the user ticks the box to remove it. /S installs and uninstalls
; silently.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
ManifestSupportedOS all
SetCompressor /SOLID lzma
; A file that cannot be written stops the installation; it is never skipped.
AllowSkipFiles off

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"

!define PRODUCT "Zorvane"
!define PUBLISHER "The Zorvane developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zorvane"
!define PAGES "Zorvane配置文件"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Zorvane"
; An upgrade goes where the last installation went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}. MIT License."

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

Var UninstallFinishText

!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_TEXT "$(finish_text)"
!define MUI_FINISHPAGE_RUN "$INSTDIR\Zorvane.exe"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_TEXT "$UninstallFinishText"
!insertmacro MUI_UNPAGE_FINISH

; English for any system whose language is not Chinese; Chinese for Chinese.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString section_program ${LANG_ENGLISH} "Zorvane (program and Start menu shortcuts)"
LangString section_program ${LANG_SIMPCHINESE} "Zorvane（程序和开始菜单快捷方式）"
LangString section_desktop ${LANG_ENGLISH} "Desktop shortcut"
LangString section_desktop ${LANG_SIMPCHINESE} "桌面快捷方式"
LangString section_uninstall ${LANG_ENGLISH} "Zorvane (program and shortcuts)"
LangString section_uninstall ${LANG_SIMPCHINESE} "Zorvane（程序和快捷方式）"
LangString section_pages ${LANG_ENGLISH} "Also delete my pages (folder ${PAGES})"
LangString section_pages ${LANG_SIMPCHINESE} "同时删除我的页面（“${PAGES}”文件夹）"
LangString still_running ${LANG_ENGLISH} "Zorvane is running from $INSTDIR.$\r$\n$\r$\nPlease save your page and quit Zorvane (right-click its icon in the notification area and choose 退出), then click Retry. Cancel stops without changing anything."
LangString still_running ${LANG_SIMPCHINESE} "Zorvane 正在运行（$INSTDIR）。$\r$\n$\r$\n请先保存页面并退出 Zorvane（右键点击通知区域里的 Zorvane 图标，选择“退出”），然后点“重试”。点“取消”则不做任何改动。"
LangString finish_text ${LANG_ENGLISH} "Zorvane ${VERSION} is installed. Try it offline: Start menu > $\"Zorvane 演示$\".$\r$\nYour pages stay in the folder ${PAGES} of the install folder through upgrades and uninstalling.$\r$\nRemove Zorvane under Settings > Apps.$\r$\nWindows may hide its notification icon behind the taskbar's ^: drag it onto the taskbar."
LangString finish_text ${LANG_SIMPCHINESE} "Zorvane ${VERSION} 已安装。想离线试用，请从开始菜单启动“Zorvane 演示”。$\r$\n您的页面保存在安装文件夹里的“${PAGES}”中，升级和卸载时都会保留。$\r$\n卸载：“设置”>“应用”> Zorvane。$\r$\nWindows 可能把 Zorvane 的通知区域图标收在任务栏的 ^ 后面：把它拖到任务栏上即可一直显示。"
LangString pages_kept ${LANG_ENGLISH} "Zorvane has been removed.$\r$\n$\r$\nYour pages are still in $INSTDIR\${PAGES}: delete that folder yourself when you no longer need them, or install Zorvane again to use them."
LangString pages_kept ${LANG_SIMPCHINESE} "Zorvane 已卸载。$\r$\n$\r$\n您的页面仍保留在 $INSTDIR\${PAGES} 文件夹里：不再需要时可自行删除该文件夹；重新安装 Zorvane 后可继续使用。"
LangString removed ${LANG_ENGLISH} "Zorvane has been removed."
LangString removed ${LANG_SIMPCHINESE} "Zorvane 已卸载。"
LangString pages_removed ${LANG_ENGLISH} "Zorvane has been removed, and your pages with it."
LangString pages_removed ${LANG_SIMPCHINESE} "Zorvane 已卸载，您的页面也已删除。"

; The programs of the install folder, if one of them is running, can be
; neither replaced nor removed: until they end, the user is asked to quit
; Zorvane, and may give up without anything changed. A silent run gives up
; at once, with exit code 2. A running program's file cannot be opened for
; writing, which tells that it runs without any plug-in.
!macro ENSURE_NOT_RUNNING un
Function ${un}EnsureNotRunning
  Push $0
  Push $1
  ${Do}
    StrCpy $1 ""
    ${If} ${FileExists} "$INSTDIR\Zorvane.exe"
      ClearErrors
      FileOpen $0 "$INSTDIR\Zorvane.exe" a
      ${If} ${Errors}
        StrCpy $1 "Zorvane.exe"
      ${Else}
        FileClose $0
      ${EndIf}
    ${EndIf}
    ${If} $1 == ""
    ${AndIf} ${FileExists} "$INSTDIR\zorvane-quote-service.exe"
      ClearErrors
      FileOpen $0 "$INSTDIR\zorvane-quote-service.exe" a
      ${If} ${Errors}
        StrCpy $1 "zorvane-quote-service.exe"
      ${Else}
        FileClose $0
      ${EndIf}
    ${EndIf}
    ${If} $1 == ""
      ${Break}
    ${EndIf}
    DetailPrint "$1: $(still_running)"
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(still_running)" /SD IDCANCEL IDRETRY retry
    SetErrorLevel 2
    Quit
    retry:
  ${Loop}
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro ENSURE_NOT_RUNNING ""
!insertmacro ENSURE_NOT_RUNNING "un."

Section "$(section_program)" SecProgram
  SectionIn RO
  SetShellVarContext current
  Call EnsureNotRunning
  SetOutPath "$INSTDIR"
  File "${STAGE}\Zorvane.exe"
  File "${STAGE}\zorvane-quote-service.exe"
  File "${STAGE}\README.txt"
  File "${STAGE}\LICENSE.txt"
  File "${STAGE}\THIRD-PARTY-NOTICES.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\Zorvane.lnk" "$INSTDIR\Zorvane.exe" "" "$INSTDIR\Zorvane.exe" 0
  CreateShortcut "$SMPROGRAMS\Zorvane 演示.lnk" "$INSTDIR\Zorvane.exe" "--demo" \
    "$INSTDIR\Zorvane.exe" 0

  ; Apps and Features.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Zorvane.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize ${SecProgram} $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "$(section_desktop)" SecDesktop
  SetShellVarContext current
  CreateShortcut "$DESKTOP\Zorvane.lnk" "$INSTDIR\Zorvane.exe" "" "$INSTDIR\Zorvane.exe" 0
SectionEnd

; Unticked on an upgrade: the desktop shortcut of the last installation goes.
Section "-ForgetDesktop"
  SetShellVarContext current
  ${IfNot} ${SectionIsSelected} ${SecDesktop}
    Delete "$DESKTOP\Zorvane.lnk"
  ${EndIf}
SectionEnd

Section "un.$(section_uninstall)" UnSecProgram
  SectionIn RO
  SetShellVarContext current
  Call un.EnsureNotRunning
  Delete "$SMPROGRAMS\Zorvane.lnk"
  Delete "$SMPROGRAMS\Zorvane 演示.lnk"
  Delete "$DESKTOP\Zorvane.lnk"
  ; Only the files the installer put there: the page folder stays, and with
  ; it the install folder.
  Delete "$INSTDIR\Zorvane.exe"
  Delete "$INSTDIR\zorvane-quote-service.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  Delete "$INSTDIR\uninstall.exe"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${If} ${FileExists} "$INSTDIR\${PAGES}\*.*"
    StrCpy $UninstallFinishText "$(pages_kept)"
  ${Else}
    StrCpy $UninstallFinishText "$(removed)"
  ${EndIf}
SectionEnd

Section /o "un.$(section_pages)" UnSecPages
  RMDir /r "$INSTDIR\${PAGES}"
  StrCpy $UninstallFinishText "$(pages_removed)"
SectionEnd

Section "-un.Folder"
  ; Removed only when empty: whatever the user keeps there stays.
  RMDir "$INSTDIR"
SectionEnd

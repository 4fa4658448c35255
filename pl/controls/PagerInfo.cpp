#include "PagerInfo.h"
#include <shellapi.h>
#include "TcxMsgBox.h"
#include "plDebug.h"

namespace {

void OpenPagerHelp(const std::string& installDir) {
  const std::string file = installDir + "\\Plurana.chm";
  if (installDir.empty() || GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
    pldLog(1, "CPLMain::OnShowPager: Failed to get help file");
    return;
  }
  const std::string topic = "\"" + file + "::/Pager.htm\"";
  ShellExecuteA(nullptr, "open", "hh.exe", topic.c_str(), installDir.c_str(), SW_SHOWNORMAL);
}

}  // namespace

void ShowPagerInfo(HICON windowIcon, int platform, const std::string& installDir) {
  std::string text =
      "Due to limitations in Windows, the Pager control must be activated manually.\n"
      "To do this, carry out the following:\n\n"
      "Right-click the TaskBar and choose \"Plurana Virtual Desktops\" from the\n"
      "\"Toolbars\" sub-menu.\n\n";
  if (platform >= 5)
    text +=
        "NOTE: On Windows XP it is necessary to unlock the TaskBar, in order to re-size\n"
        "the Pager and TaskBar. This can be done by right-clicking the TaskBar and\n"
        "unchecking \"Lock Taskbar\"\n\n";
  text +=
      "For detailed help on displaying the Pager, please consult the Plurana on-line\n"
      "help, or click on \"Help\"";
  TcxMsgBox box(nullptr);
  box.m_title = "Plurana - Icon Positions";
  box.SetWindowIcon(windowIcon);
  box.SetIcon(IDI_EXCLAMATION);
  box.SetText(text.c_str());
  box.AddButton("OK", TcxMsgBox::Default | TcxMsgBox::Escape);
  box.AddButton("Help");
  box.DoModal();
  if (box.PressedIndex() == 1) OpenPagerHelp(installDir);
}

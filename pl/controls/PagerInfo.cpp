/*
 * Builds the pager explanation, adding the taskbar-unlock note only when platform is 5 or above,
 * and shows it in a modal message box with OK and Help buttons, reporting whether Help was
 * pressed.
 */
#include "PagerInfo.h"
#include <string>
#include "TcxMsgBox.h"

bool ShowPagerInfo(HICON windowIcon, int platform) {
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
  // Button indexes follow the AddButton order, with 0 for OK (also the Default and Escape choice)
  // and 1 for Help, so only Help returns true.
  return box.PressedIndex() == 1;
}

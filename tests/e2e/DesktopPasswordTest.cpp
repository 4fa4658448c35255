// Desktop passwords as a user meets them: the password dialog on entering and leaving a
// protected desktop, answered by typing into it.
#include <gtest/gtest.h>
#include <string>
#include "E2e.h"
#include "PLDeskPassword.h"
#include "plWire.h"

namespace {

using e2e::Visible;

const char kPassword[] = "Sesame42";

std::string DialogTitle(int desktop) { return "Plurana - Enter password for Desktop " + std::to_string(desktop); }

HWND WaitForPasswordDialog(int desktop) {
  HWND dlg = nullptr;
  plt::WaitUntil([&] { return (dlg = plt::FindTopWindow(DialogTitle(desktop).c_str())) != nullptr; }, 10000);
  return dlg;
}

HWND EditOf(HWND dlg) { return FindWindowExA(dlg, nullptr, "Edit", nullptr); }

// Puts text into the dialog's password field and presses one of its buttons.
void Answer(HWND dlg, const char* text, const char* button) {
  SendMessageTimeoutA(EditOf(dlg), WM_SETTEXT, 0, LPARAM(text), SMTO_ABORTIFHUNG, 5000, nullptr);
  plt::ClickButton(dlg, button);
}

// Types text on the keyboard, ending with Enter.
void TypeLine(const std::string& text) {
  auto key = [](WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &in, sizeof(in));
  };
  for (char c : text + "\r") {
    SHORT code = c == '\r' ? VK_RETURN : VkKeyScanA(c);
    bool shift = (code & 0x100) != 0;
    if (shift) key(VK_SHIFT, false);
    key(LOBYTE(code), false);
    key(LOBYTE(code), true);
    if (shift) key(VK_SHIFT, true);
  }
}

HWND FocusOf(HWND w) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  return GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &info) ? info.hwndFocus : nullptr;
}

UINT_PTR Prop(HWND w, const char* format, int d) {
  char name[64];
  wsprintfA(name, format, d);
  return UINT_PTR(GetPropA(w, name));
}

// The index of the current desktop as the main window publishes it.
UINT_PTR Current(const plt::Plurana& pl) { return UINT_PTR(GetPropA(pl.Window(), PL_PROP_CURRENT_DESKTOP)); }

class DesktopPasswords : public e2e::Session {
 protected:
  DesktopPasswords() : Session("c:\\plurana-password.log") {}
};

TEST_F(DesktopPasswords, EnteringAProtectedDesktopNeedsItsPassword) {
  plt::SetString("Settings\\Desktop2", "Password", TransformPassword(kPassword));
  plt::SetDword("Settings", "EnableSwitchProgBar", 0);
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  EXPECT_EQ(Prop(pl.Window(), PL_PROP_PASSWORD_PROTECTED_FMT, 1), 1u);
  EXPECT_EQ(Prop(pl.Window(), PL_PROP_PASSWORD_PROTECTED_FMT, 0), 0u);
  e2e::TestApp app;
  HWND w = app.Create("window name=w title=OnDesktop1");
  ASSERT_TRUE(w);

  // Cancel: nothing changes.
  e2e::RequestSwitch(2);
  HWND dlg = WaitForPasswordDialog(2);
  ASSERT_TRUE(dlg);
  EXPECT_TRUE(GetWindowLongA(dlg, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(Visible(w)) << "nothing is hidden before the password is given";
  Answer(dlg, "", "Cancel");
  ASSERT_TRUE(plt::WaitUntil([&] { return !IsWindow(dlg); }));
  EXPECT_TRUE(Visible(w));
  EXPECT_EQ(Current(pl), 0u);
  EXPECT_FALSE(plt::ValueExists("Settings", "CurrentDesktop"));

  // A wrong password (other letter case) is refused and the dialog stays.
  e2e::RequestSwitch(2);
  dlg = WaitForPasswordDialog(2);
  ASSERT_TRUE(dlg);
  Answer(dlg, "sesame42", "OK");
  ASSERT_TRUE(plt::AnswerBox("Plurana - Incorrect password", "OK"));
  EXPECT_TRUE(Visible(dlg)) << "a wrong password keeps the dialog open";
  EXPECT_TRUE(Visible(w));
  EXPECT_EQ(Current(pl), 0u);

  // The user types the right password over the selected wrong one and presses Enter.
  HWND edit = EditOf(dlg);
  ASSERT_TRUE(plt::WaitUntil([&] { return GetForegroundWindow() == dlg && FocusOf(dlg) == edit; }))
      << "the password field has the focus again";
  TypeLine(kPassword);
  ASSERT_TRUE(e2e::WaitCurrent(2, 10000));
  EXPECT_FALSE(IsWindow(dlg));
  EXPECT_FALSE(Visible(w));
  EXPECT_EQ(Current(pl), 1u);
}

TEST_F(DesktopPasswords, LeavingAsksOnlyWhereAPasswordExists) {
  plt::SetDword("Settings\\Desktop1", "PasswordOnLeave", 1);  // no password
  plt::SetString("Settings\\Desktop2", "Password", TransformPassword(kPassword));
  plt::SetDword("Settings\\Desktop2", "PasswordOnLeave", 1);
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  for (int d : {0, 1}) EXPECT_EQ(Prop(pl.Window(), PL_PROP_PASSWORD_ON_LEAVE_FMT, d), 1u) << d;
  EXPECT_EQ(Prop(pl.Window(), PL_PROP_PASSWORD_ON_LEAVE_FMT, 2), 0u);

  bool asked = false;
  plt::Process toThree("\"" + plt::BinPath("pl.exe") + "\" 3", false);  // watched from the start
  ASSERT_TRUE(e2e::WaitCurrent(3, 20000, [&] {
    for (int d : {1, 2, 3}) asked |= plt::FindTopWindow(DialogTitle(d).c_str()) != nullptr;
  }));
  EXPECT_FALSE(asked) << "desktop 1 has no password: leaving it asks nothing";

  e2e::RequestSwitch(2);
  HWND dlg = WaitForPasswordDialog(2);
  ASSERT_TRUE(dlg);
  Answer(dlg, kPassword, "OK");
  ASSERT_TRUE(plt::WaitUntil([&] { return Current(pl) == 1; }, 10000));

  // Leaving desktop 2 asks for its password; Cancel keeps the user there.
  e2e::RequestSwitch(1);
  dlg = WaitForPasswordDialog(2);
  ASSERT_TRUE(dlg);
  Answer(dlg, "", "Cancel");
  ASSERT_TRUE(plt::WaitUntil([&] { return !IsWindow(dlg); }));
  EXPECT_EQ(Current(pl), 1u);

  e2e::RequestSwitch(1);
  dlg = WaitForPasswordDialog(2);
  ASSERT_TRUE(dlg);
  Answer(dlg, kPassword, "OK");
  EXPECT_TRUE(plt::WaitUntil([&] { return Current(pl) == 0; }, 10000));
}

}  // namespace

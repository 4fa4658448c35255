// PLDeskPassword: desktop passwords. The stored-form transform (pure), the password dialog with
// its "Incorrect password" loop, the check made before a protected desktop is entered or left,
// and the PasswordProtected/PasswordOnLeave properties of the main window. UI thread; a fault
// inside the check is logged and counts as a refusal.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include "Settings.h"

// The key that drives the transform's table.
constexpr const char kPasswordKey[] = "--RFE/Wiclczm/a2.8/yoj/beootbnh-ho-";

// The stored form of a password: one byte per character from a keyed substitution table, each
// byte written as two upper-case hexadecimal digits. Deterministic; "" gives "".
std::string TransformPassword(const std::string& text);

// True when the stored form of `typed` equals `storedForm` (plain, case-sensitive comparison).
bool PasswordMatches(const std::string& typed, const std::string& storedForm);

// Shows a message box (text, caption, MessageBox flags, owner) and returns its answer.
using PasswordBoxFn = std::function<int(const char* text, const char* caption, UINT flags, HWND owner)>;

// Runs the password dialog (resource 247) titled `title`, owned by `owner`, until the user types
// a text whose stored form is `expected` (true) or cancels (false). A wrong text is answered with
// "Incorrect password" through `box` and leaves the dialog open with the text selected.
bool AskPassword(HWND owner, const std::string& title, const std::string& expected, const PasswordBoxFn& box);

class CPLDeskPassword {
 public:
  CPLDeskPassword(Settings& settings, PasswordBoxFn box) : settings_(settings), box_(std::move(box)) {}

  // Sets the properties of all nine desktops on the main window and keeps them current later.
  void Publish(HWND mainWindow);

  bool HasPassword(int d) const;
  // True when desktop d has no password or the user typed it; false when the user cancelled.
  // Slots without a password of their own (global, start-up) always pass.
  bool VerifyDesktopPassword(int d, HWND owner);
  void SetDesktopPassword(int d, const std::string& storedForm);
  void SetPasswordOnLeave(int d, bool flag);

 private:
  void PublishDesktop(int d) const;

  Settings& settings_;
  PasswordBoxFn box_;
  HWND main_ = nullptr;
};

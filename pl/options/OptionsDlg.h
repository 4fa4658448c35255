// CPLOptionsTreeDlg: the Options dialog (resource 150). Shows the settings it is given in an
// option tree and edits only its own copy; "O&K" and "&Apply" hand the edit to the owner, which
// applies it and answers with the settings now in force; "&Cancel" hands over nothing. New
// desktop passwords are confirmed by typing them again, and the rows of a protected desktop open
// only after its password was given once. UI thread; modal.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>
#include "OptionTree.h"
#include "PLDeskPassword.h"
#include "Settings.h"
#include "framework/Window.h"

using SettingsEdit = std::function<void(Settings&)>;

struct OptionsEnvironment {
  int currentDesktop = 0;
  int platform = 0;
  PasswordBoxFn box;                                    // messages of the password dialogs
  std::function<void()> help;
  std::function<void()> resetWarnings;
  std::function<Settings(const SettingsEdit&)> apply;   // applies the edit; the settings in force
  // "Maintain focus for each desktop": not a stored setting; on OK it goes straight to its owner.
  bool maintainFocus = true;
  std::function<void(bool)> setMaintainFocus;
};

class CPLOptionsTreeDlg : public CDialog {
 public:
  // atDesktop: open at that desktop's rows (when its password allows), else at "General".
  CPLOptionsTreeDlg(const Settings& settings, bool atDesktop, int desktop, OptionsEnvironment env);

  INT_PTR Run(HWND parent);

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WORD id, WORD code, HWND ctl) override;
  INT_PTR OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  struct Binding {
    std::function<void()> show;            // from baseline_ into the tree
    std::function<void(Settings&)> read;   // from the tree into a settings object
  };

  void BuildTree();
  void BuildDesktop(int parent, int d);
  void BuildScripts(int group, std::function<DesktopScripts&(Settings&)> scripts);
  void Check(int group, const char* label, const char* help, std::function<bool&(Settings&)> field);
  int Text(int group, const char* label, const char* help, std::function<std::string&(Settings&)> field,
           OptionKind kind = OptionKind::Text);
  void Seconds(int group, const char* label, const char* help, std::function<DWORD&(Settings&)> field);
  void HotKey(int group, const char* label, const char* help, int index);
  void ShowAll();
  void SelectAtOpen();
  bool MayOpenDesktop(int group);
  void ConfirmPassword(int row);
  bool ApplyEdits();
  void LayoutControls();

  Settings baseline_;  // what the tree was filled from: the settings in force
  bool atDesktop_;
  int desktop_;
  OptionsEnvironment env_;
  COptionTree tree_;
  std::vector<Binding> bindings_;
  int generalGroup_ = -1, desktopsGroup_ = -1;
  int desktopGroup_[PL_MAX_DESKTOPS] = {};
  int passwordRow_[PL_MAX_DESKTOPS] = {};
  std::string stored_[PL_MAX_DESKTOPS];  // passwords in stored form, as confirmed in this dialog
  bool unlocked_[PL_MAX_DESKTOPS] = {};
  bool asking_ = false;
  SIZE initialClient_{};
};

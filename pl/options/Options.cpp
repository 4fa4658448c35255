/*
 * Opens the options dialog with the callbacks it needs and applies its edits to the live settings.
 * Show allows only one dialog at a time. Apply runs an edit on settings_, saves what changed, then
 * passes the changed debug, title and rerouting values to the logging and hooks libraries and
 * announces the change.
 */
#include "Options.h"
#include "Reg.h"
#include "plDebug.h"
#include "plHooks.h"
#include "plWire.h"

void COptions::Show(HWND owner, int currentDesktop, int platform, int desktop) {
  // One dialog at a time: the tray menu stays usable while it is open, and brings it forward.
  if (open_) {
    // A second request finds the open dialog by the standard dialog class and its title, and
    // brings it forward.
    if (HWND open = FindWindowExA(nullptr, nullptr, MAKEINTATOM(32770), "Plurana - Options")) SetForegroundWindow(open);
    return;
  }
  open_ = true;
  OptionsEnvironment env;
  env.currentDesktop = currentDesktop;
  env.platform = platform;
  env.box = box_;
  env.help = help;
  // Without a maintainFocus callback the setting counts as on.
  env.maintainFocus = !maintainFocus || maintainFocus();
  env.setMaintainFocus = setMaintainFocus;
  env.resetWarnings = [this] { ResetWarnings(); };
  env.apply = [this](const SettingsEdit& edit) { return Apply(edit); };
  CPLOptionsTreeDlg dlg(settings_, desktop >= 0, desktop, std::move(env));
  dlg.Run(owner);
  open_ = false;
}

Settings COptions::Apply(const SettingsEdit& edit) {
  pldLog(4, "Entered COptions::Apply");
  const Settings before = settings_;
  edit(settings_);
  // The edit's desk count is taken out and the old count restored; only setNumberOfDesktops, when
  // set, acts on the new count.
  const int wanted = settings_.global.deskCount;
  settings_.global.deskCount = before.global.deskCount;
  if (wanted != before.global.deskCount && setNumberOfDesktops) setNumberOfDesktops(wanted);
  SaveChangedSettings(before, settings_);

  const GlobalSettings& g = settings_.global;
  // A new debug file that pldSetDebugFile refuses is reverted in memory to the previous name.
  if (g.debugFile != before.global.debugFile && !g.debugFile.empty() && !pldSetDebugFile(g.debugFile.c_str()))
    settings_.global.debugFile = before.global.debugFile;
  if (g.debugLevel != before.global.debugLevel) pldSetDebugLevel(g.debugLevel);
  for (int d = 0; d < PL_MAX_DESKTOPS; ++d)
    if (settings_.desktops[d].title != before.desktops[d].title) plhSetDesktopTitle(d, settings_.desktops[d].title.c_str());
  if (g.enableRerouting != before.global.enableRerouting) plhEnableOrphanTracking(g.enableRerouting);
  // Listeners are told only after every changed value has been pushed out.
  settingsApplied_.Emit();
  pldLog(4, "Leaving COptions::Apply");
  return settings_;
}

void COptions::ResetWarnings() {
  CReg reg(PL_REG_SETTINGS);
  reg.DeleteSubKeyTree("Warnings");
  settings_.global.warnings = WarningFlags();
}

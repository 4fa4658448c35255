// The setup program, run the way a user or an administrator's script runs it: silent install into
// Program Files, the installed pl.exe switching desktops, an install over the running copy (which
// is closed in order, its hidden windows shown again, and started anew), and a silent uninstall.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <string>
#include "E2e.h"
#include "plVersion.h"

namespace {

const char kInstallDir[] = "C:\\Program Files\\Plurana";

std::string SetupExe() { return plt::BinDir() + "\\..\\setup\\Plurana-" PL_VERSION_STRING "-setup.exe"; }
std::string Installed(const std::string& file) { return std::string(kInstallDir) + "\\" + file; }
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string StartMenuFolder() {
  char programs[MAX_PATH] = {};
  SHGetSpecialFolderPathA(nullptr, programs, CSIDL_PROGRAMS, FALSE);
  return std::string(programs) + "\\Plurana";
}

bool RegString(HKEY root, const char* key, const char* name, std::string* value) {
  char buf[MAX_PATH] = {};
  DWORD size = sizeof(buf) - 1, type = 0;
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  LONG rc = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(k);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return false;
  if (value) *value = buf;
  return true;
}

bool KeyExists(HKEY root, const char* key) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// Runs a setup or uninstaller command line to its end; its exit code, or -1.
int RunToEnd(const std::string& commandLine, DWORD timeoutMs = 120000) {
  plt::Process p;
  if (!p.Start(commandLine, false)) return -1;
  DWORD code = DWORD(-1);
  if (!p.WaitExit(timeoutMs, &code)) return -1;
  return int(code);
}

// The pl.exe running now (its message-handler window with published properties), or null.
HWND RunningPlurana() {
  HWND w = plt::FindPluranaWindow();
  return w && GetPropA(w, PL_PROP_NUMBER_OF_DESKTOPS) ? w : nullptr;
}

DWORD ProcessOf(HWND w) {
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  return pid;
}

// The names in a folder, for a failure message.
std::string Listing(const std::string& folder) {
  std::string names;
  plt::ForEachEntry(folder, [&](const WIN32_FIND_DATAA& found) { names += std::string(found.cFileName) + " "; });
  return names;
}

// The uninstaller copies itself away and returns at once: the work is done when its files are gone.
void Uninstall(const std::string& options) {
  if (!Exists(Installed("uninstall.exe"))) return;
  RunToEnd("\"" + Installed("uninstall.exe") + "\" /S " + options);
  plt::WaitUntil([] { return !Exists(kInstallDir); }, 60000);
}

class SetupTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Exists(SetupExe())) << SetupExe();
    Uninstall("/REMOVESETTINGS");
    plt::ResetStoredState();
    plt::PrepareStart();
  }
  void TearDown() override {
    Uninstall("/REMOVESETTINGS");
    if (HWND pl = RunningPlurana()) {
      PostMessageA(pl, WM_CLOSE, 0, 0);
      plt::WaitUntil([] { return RunningPlurana() == nullptr; }, 15000);
    }
  }
};

TEST_F(SetupTest, SilentInstallRunsInstalledCopyAndUninstallRemovesEverything) {
  ASSERT_EQ(0, RunToEnd("\"" + SetupExe() + "\" /S"));

  // Files, the install folder where the program and AutoStartup read it, the start menu, the
  // uninstaller's entry; nothing started (no /RUN, nothing was running).
  for (const char* file : {"pl.exe", "plHooks.dll", "plcmd.exe", "PLISEX.dll", "readme.txt", "license.txt",
                           "Configuring AutoStartup.txt", "uninstall.exe"})
    EXPECT_TRUE(Exists(Installed(file))) << file;
  for (const char* optional : {"plCtxMenuHandler.dll", "plDeskBand.dll", "Plurana.chm"})
    EXPECT_EQ(Exists(plt::BinPath(optional)), Exists(Installed(optional))) << optional;
  std::string dir;
  EXPECT_TRUE(RegString(HKEY_LOCAL_MACHINE, "Software\\Quarrowin\\Plurana", "InstallDir", &dir));
  EXPECT_STRCASEEQ(kInstallDir, dir.c_str());
  EXPECT_TRUE(RegString(HKEY_CURRENT_USER, "Software\\Quarrowin\\Plurana", "InstallDir", &dir));
  EXPECT_STRCASEEQ(kInstallDir, dir.c_str());
  for (const char* link : {"Start Plurana.lnk", "Readme.lnk", "License.lnk", "Uninstall Plurana.lnk"})
    EXPECT_TRUE(Exists(StartMenuFolder() + "\\" + link)) << link;
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Plurana"));
  EXPECT_FALSE(RegString(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Plurana", nullptr));
  EXPECT_EQ(nullptr, RunningPlurana());

  // The installed program runs from its folder and switches desktops.
  e2e::TestApp app;
  HWND w = app.Create("window name=s title=SetupTest");
  ASSERT_TRUE(e2e::Visible(w));
  {
    plt::Process pl("\"" + Installed("pl.exe") + "\"", false);
    HWND main = plt::WaitStarted(pl);
    ASSERT_NE(nullptr, main);
    plt::Process second("\"" + Installed("pl.exe") + "\" 2", false);
    second.WaitExit(10000);
    ASSERT_TRUE(e2e::WaitCurrent(2));
    EXPECT_FALSE(IsWindowVisible(w));
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(pl.WaitExit(15000));
    EXPECT_TRUE(e2e::Visible(w)) << "closing shows every desktop's windows";
  }

  // Silent uninstall: files, entries and registrations go; the user's settings stay unless asked.
  Uninstall("");
  EXPECT_FALSE(Exists(kInstallDir)) << "left: " << Listing(kInstallDir);
  EXPECT_FALSE(Exists(StartMenuFolder() + "\\Start Plurana.lnk"));
  EXPECT_FALSE(RegString(HKEY_LOCAL_MACHINE, "Software\\Quarrowin\\Plurana", "InstallDir", nullptr));
  EXPECT_FALSE(RegString(HKEY_CURRENT_USER, "Software\\Quarrowin\\Plurana", "InstallDir", nullptr));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Plurana"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Quarrowin\\Plurana\\Settings"));
}

TEST_F(SetupTest, InstallOverRunningCopyClosesItInOrderAndStartsTheNewOne) {
  ASSERT_EQ(0, RunToEnd("\"" + SetupExe() + "\" /S /AUTOSTART /RUN"));
  std::string run;
  EXPECT_TRUE(RegString(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Plurana", &run));
  EXPECT_NE(std::string::npos, run.find("pl.exe"));
  ASSERT_TRUE(plt::WaitUntil([] { return RunningPlurana() != nullptr; }, 15000)) << "/RUN starts the program";
  DWORD first = ProcessOf(RunningPlurana());

  // A window hidden on desktop 1 while desktop 3 is current.
  e2e::TestApp app;
  HWND w = app.Create("window name=h title=Hidden");
  ASSERT_TRUE(e2e::Visible(w));
  plt::Process second("\"" + Installed("pl.exe") + "\" 3", false);
  second.WaitExit(10000);
  ASSERT_TRUE(e2e::WaitCurrent(3));
  ASSERT_FALSE(IsWindowVisible(w));

  // Setup again: the running copy closes in order (the hidden window comes back) and a new one
  // starts once the files are replaced.
  ASSERT_EQ(0, RunToEnd("\"" + SetupExe() + "\" /S"));
  EXPECT_TRUE(e2e::Visible(w)) << "the window hidden on desktop 1 is shown again";
  ASSERT_TRUE(plt::WaitUntil([&] {
    HWND pl = RunningPlurana();
    return pl && ProcessOf(pl) != first;
  }, 15000)) << "the copy that was running is started again";

  // Uninstalling while it runs closes it the same way and removes the settings when asked.
  Uninstall("/REMOVESETTINGS");
  EXPECT_FALSE(Exists(kInstallDir));
  EXPECT_EQ(nullptr, RunningPlurana());
  EXPECT_TRUE(e2e::Visible(w));
  EXPECT_FALSE(RegString(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Plurana", nullptr));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Quarrowin\\Plurana"));
}

}  // namespace

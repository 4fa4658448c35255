// The desktop-icon context-menu handler in the context-menu host, next to a running pl.exe: the
// submenus it adds, the icon names and codes that reach pl.exe, and the requests it refuses.
#include <gtest/gtest.h>
#include <shlobj.h>
#include "E2e.h"
#include "FakeShell.h"
#include "ShellExt.h"

namespace {

// Path of pl.exe's debug log, set through the DebugFile setting in SetUp. Tests delete it before a
// command so that a search of the log sees only that command's lines.
constexpr char kLog[] = "c:\\pl-ctxmenu.log";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Keeps only the lines that begin with "menu: Plurana" and strips the six-character "menu: "
// prefix and a trailing carriage return, so "menu: Plurana/&Commit Icon Positions\r\n" becomes
// "Plurana/&Commit Icon Positions\n". Text after the last newline is never looked at.
std::string MenuLines(const std::string& output) {
  std::string lines;
  size_t at = 0;
  for (size_t end; (end = output.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = output.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // rfind from position 0 can only match at the start, so this is a prefix test.
    if (line.rfind("menu: Plurana", 0) == 0) lines += line.substr(6) + "\n";
  }
  return lines;
}

class ContextMenu : public testing::Test {
 protected:
  // Runs once for the whole suite, so the two folders and the fake shell's items carry over from
  // one test to the next. A CreateDirectoryA that fails because the folder already exists is not
  // checked.
  static void SetUpTestSuite() {
    // Two desktop items: folders in the desktop's own folder, shown by the fake shell.
    char desktop[MAX_PATH] = {};
    SHGetSpecialFolderPathA(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, TRUE);
    for (const char* name : {"PlAlpha", "PlBeta"}) {
      CreateDirectoryA((std::string(desktop) + "\\" + name).c_str(), nullptr);
      plfx::Send(plfx::FakeShellProgman(), std::string("add ") + name);
    }
  }
  // DeskCount 3 is what gives the three "Desktop N" entries in the expected menus. DebugLevel 3
  // makes pl.exe write the "Calling ..." and "EXT_" lines the tests wait for.
  void SetUp() override {
    plt::ResetStoredState();
    DeleteFileA(kLog);
    plt::SetString("Settings", "DebugFile", kLog);
    plt::SetDword("Settings", "DebugLevel", 3);
    plt::SetDword("Settings", "DeskCount", 3);
  }
  // Waits for a line of pl.exe's log that contains text.
  static bool Logged(const std::string& text) {
    // Rereads the whole log on each poll, with a limit of 10000.
    return plt::WaitUntil([&] { return Has(plt::ReadFileText(kLog), text); }, 10000);
  }
  // Constructed anew for each test; every test checks ok before doing anything else.
  shx::Registered registered_;
};

TEST_F(ContextMenu, IconsAndBackgroundGetTheirSubmenus) {
  ASSERT_TRUE(registered_.ok);
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  struct Case {
    const char* args;
    const char* menu;
  } cases[] = {
      {"--background",
       "Plurana\nPlurana/&Restore Icon Positions\nPlurana/&Commit Icon Positions\n"},
      {"PlAlpha",
       "Plurana\nPlurana/&Move to Desktop\nPlurana/&Move to Desktop/Desktop 1\nPlurana/&Move to Desktop/Desktop 2\n"
       "Plurana/&Move to Desktop/Desktop 3\nPlurana/&Move to Desktop/-\nPlurana/&Move to Desktop/Global\n"
       "Plurana/&Copy to Desktop\nPlurana/&Copy to Desktop/Desktop 1\nPlurana/&Copy to Desktop/Desktop 2\n"
       "Plurana/&Copy to Desktop/Desktop 3\nPlurana/&Remove from this Desktop\nPlurana/Same &position on all Desktops\n"},
      {"PlAlpha PlBeta", nullptr},  // the same menu for a selection of two
      {"--folder C:\\windows", ""},  // another folder's background
      {"path:C:\\windows\\win.ini", ""},  // not a desktop object
      {"PlAlpha --first 100 --last 110", ""},  // too few identifiers for 21 commands
  };
  // Remembers the last non-empty expected menu. A case with a null menu (the two-icon selection)
  // then expects the same lines as the case before it. An empty expected string means no entries
  // at all and leaves iconMenu as it was.
  std::string iconMenu;
  for (const Case& c : cases) {
    std::string out = shx::CtxHost(c.args);
    if (c.menu && *c.menu) iconMenu = c.menu;
    EXPECT_EQ(MenuLines(out), c.menu ? std::string(c.menu) : iconMenu) << c.args << "\n" << out;
    // Even the refused cases must leave the module able to unload once the host has released
    // everything.
    EXPECT_TRUE(Has(out, "unload=S_OK")) << c.args << ": the module can unload after the last release\n" << out;
  }
}

TEST_F(ContextMenu, CommandsHandTheIconNamesToPlurana) {
  ASSERT_TRUE(registered_.ok);
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  struct Case {
    const char* choose;
    const char* logged;
  } cases[] = {
      {"Plurana/&Move to Desktop/Desktop 2", "Calling MoveCopyIconToDesktop(TRUE, PlAlpha, 1, ...)"},
      {"Plurana/&Copy to Desktop/Desktop 3", "Calling MoveCopyIconToDesktop(FALSE, PlAlpha, 2, ...)"},
      {"Plurana/&Move to Desktop/Global", "Calling MoveCopyIconToDesktop(FALSE, PlAlpha, 9, ...)"},
      {"Plurana/&Remove from this Desktop", "Recevied EXT_REMOVE_ICON"},
      {"Plurana/Same &position on all Desktops", "Recevied EXT_POSITION_ICON"},
  };
  // The logged desktop number is zero-based: "Desktop 2" logs 1 and "Desktop 3" logs 2. "Global"
  // logs FALSE with 9, not a move.
  for (const Case& c : cases) {
    DeleteFileA(kLog);
    std::string out = shx::CtxHost(std::string("--choose \"") + c.choose + "\" PlAlpha");
    EXPECT_TRUE(Has(out, "invoke=0x00000000")) << c.choose << "\n" << out;
    // After the log line, the loop also waits for the PlAlpha property to leave pl.exe's window,
    // so the next case starts without it.
    EXPECT_TRUE(Logged(c.logged)) << c.choose;
    // Some commands are logged before the names are read.
    EXPECT_TRUE(plt::WaitUntil([&] { return !GetPropA(pl.Window(), "PlAlpha"); }, 10000))
        << "pl.exe took the name property away";
  }
  DeleteFileA(kLog);
  // Two icons in one selection. The wait is for the PlBeta line, and PlAlpha is then read straight
  // from the log. This relies on PlAlpha being logged no later than PlBeta.
  shx::CtxHost("--choose \"Plurana/&Move to Desktop/Desktop 3\" PlAlpha PlBeta");
  EXPECT_TRUE(Logged("MoveCopyIconToDesktop(TRUE, PlBeta, 2, ...)"));
  EXPECT_TRUE(Has(plt::ReadFileText(kLog), "MoveCopyIconToDesktop(TRUE, PlAlpha, 2, ...)")) << "both icons of the selection";
}

// The whole way: the menu's command reaches pl.exe, which takes the icon off this desktop's list
// view and shows it on the chosen desktop at the place it had.
TEST_F(ContextMenu, MoveToDesktopTakesTheIconThere) {
  ASSERT_TRUE(registered_.ok);
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  // The test counts x and y both at 4096 as the icon being off the current desktop.
  constexpr long kParked = 4096;
  // Kept whole and compared with == later, so desktop 2 must show the item exactly as it was
  // before the move.
  const plfx::ShellItem before = plfx::FakeShellItem("PlBeta");
  ASSERT_EQ(before.name, "PlBeta");
  // Fake-shell items persist across the suite, so an earlier move could have left PlBeta here.
  ASSERT_NE(before.x, kParked) << "left parked by an earlier test";
  const std::string out = shx::CtxHost("--choose \"Plurana/&Move to Desktop/Desktop 2\" PlBeta");
  EXPECT_TRUE(Has(out, "invoke=0x00000000")) << out;
  EXPECT_TRUE(plt::WaitUntil([] {
    const plfx::ShellItem i = plfx::FakeShellItem("PlBeta");
    return i.x == kParked && i.y == kParked;
  })) << "gone from desktop 1";
  // The switch is what makes the icon show again at its old place on desktop 2. Switching back to
  // desktop 1 must park it again.
  ASSERT_TRUE(e2e::SwitchTo(2));
  EXPECT_TRUE(plt::WaitUntil([&] { return plfx::FakeShellItem("PlBeta") == before; })) << "on desktop 2 at its place";
  ASSERT_TRUE(e2e::SwitchTo(1));
  EXPECT_TRUE(plt::WaitUntil([] { return plfx::FakeShellItem("PlBeta").x == kParked; })) << "desktop 1 keeps it off";
}

TEST_F(ContextMenu, RefusedCommandsPostNothing) {
  ASSERT_TRUE(registered_.ok);
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  struct Case {
    const char* args;
    const char* result;
  } cases[] = {
      {"--verb open PlAlpha", "invoke=0x80070057"},
      {"--offset 21 PlAlpha", "invoke=0x80070057"},
      {"--offset 5 --background", "invoke=0x80070057"},  // no such entry on the background menu
      {"--offset 1 path:C:\\windows\\win.ini", "init=0x80004005"},
  };
  // 0x80070057 is E_INVALIDARG and 0x80004005 is E_FAIL. Offset 21 lies just past the 21 command
  // identifiers.
  for (const Case& c : cases) EXPECT_TRUE(Has(shx::CtxHost(c.args), c.result)) << c.args;
  // A command that goes through comes after anything the refused ones might have posted.
  shx::CtxHost("--choose \"Plurana/&Move to Desktop/Desktop 2\" PlBeta");
  // "Desktop 2" is logged as index 1.
  ASSERT_TRUE(Logged("MoveCopyIconToDesktop(TRUE, PlBeta, 1, ...)"));
  std::string log = plt::ReadFileText(kLog);
  // Each refused case named PlAlpha, and SetUp cleared the log, so any PlAlpha move line could
  // only have come from a refused command.
  EXPECT_FALSE(Has(log, "PlAlpha, ")) << log;
  EXPECT_FALSE(Has(log, "Received EXT_ICON_POSITIONS")) << log;
}

TEST_F(ContextMenu, ASecondHandlerOfTheSelectionHandsItsNamesToTheFirst) {
  ASSERT_TRUE(registered_.ok);
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  // The second handler is initialised with PlBeta while the first has PlAlpha. Choosing the
  // command on the first one must then move PlBeta.
  std::string out = shx::CtxHost("--twice PlBeta --choose \"Plurana/&Move to Desktop/Desktop 3\" PlAlpha");
  // The second initialisation fails with E_FAIL, and its query adds no entries while the first
  // adds 21.
  EXPECT_TRUE(Has(out, "init=0x00000000 second=0x80004005")) << out;
  EXPECT_TRUE(Has(out, "query=21 second=0")) << "only the first shows the submenu\n" << out;
  EXPECT_TRUE(Logged("MoveCopyIconToDesktop(TRUE, PlBeta, 2, ...)")) << "the first holds the second's names";
}

// No Plurana object is created, so initialisation fails with E_FAIL and no menu line is printed
// for icons or background.
TEST_F(ContextMenu, WithoutPluranaThereIsNoMenu) {
  ASSERT_TRUE(registered_.ok);
  for (const char* args : {"PlAlpha", "--background"}) {
    std::string out = shx::CtxHost(args);
    EXPECT_TRUE(Has(out, "init=0x80004005")) << out;
    EXPECT_EQ(MenuLines(out), "") << args;
  }
}

}  // namespace

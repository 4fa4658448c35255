// The help file: built by the build next to pl.exe, and opened by the program's Help command at
// its first page in the HTML Help viewer.
#include <gtest/gtest.h>
#include "E2e.h"
#include "resource.h"

namespace {

const char kViewerTitle[] = "Plurana Help";  // the title of the help project

void CloseViewers() {
  while (HWND viewer = plt::FindTopWindow(kViewerTitle, 0, false)) {
    DWORD pid = 0;
    GetWindowThreadProcessId(viewer, &pid);
    PostMessageA(viewer, WM_CLOSE, 0, 0);
    if (!plt::WaitUntil([&] { return !IsWindow(viewer); }, 5000)) break;
  }
}

TEST(Help, ControlMenuHelpOpensTheHelpFile) {
  ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(plt::BinPath("Plurana.chm").c_str()));
  CloseViewers();
  plt::ResetStoredState();
  plt::Plurana pl;
  ASSERT_TRUE(pl.Started());
  PostMessageA(pl.Window(), WM_COMMAND, ID_HELP_FILE, 0);
  EXPECT_TRUE(plt::WaitUntil([] { return plt::FindTopWindow(kViewerTitle, 0, false) != nullptr; }, 20000));
  CloseViewers();
}

}  // namespace

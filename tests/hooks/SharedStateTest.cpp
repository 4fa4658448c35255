// The shared section: one instance for all processes, plhInit, titles and the bounds of the title
// slots, and the fault guard on a bad title pointer.
#include "HooksTestSupport.h"
#include "TestSupport.h"
#include "plHooks.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <limits.h>
#include <string>
#include <vector>

namespace {

std::string Probe(const std::string& args) {
  std::string out;
  EXPECT_EQ(plt::RunAndCapture("\"" + plt::BinPath("plHooksProbe.exe") + "\" " + args, &out), 0) << out;
  return out;
}

std::vector<BYTE> Snapshot(const PlhShared* s) {
  auto* p = reinterpret_cast<const BYTE*>(s);
  return std::vector<BYTE>(p, p + sizeof(PlhShared));
}

// Puts a file back as it was (content and time, or absent) when the test ends: a newer exception
// log makes the next pl.exe start with a report box.
class FileRestorer {
 public:
  explicit FileRestorer(const char* path) : path_(path) {
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    existed_ = GetFileTime(f, nullptr, nullptr, &written_) != FALSE;
    CloseHandle(f);
    content_ = plt::ReadFileText(path);
  }
  ~FileRestorer() {
    if (!existed_) {
      DeleteFileA(path_);
      return;
    }
    HANDLE f = CreateFileA(path_, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD n = 0;
    WriteFile(f, content_.data(), DWORD(content_.size()), &n, nullptr);
    SetFileTime(f, nullptr, nullptr, &written_);
    CloseHandle(f);
  }

 private:
  const char* path_;
  bool existed_ = false;
  FILETIME written_{};
  std::string content_;
};

class SharedState : public ::testing::Test {
 protected:
  void SetUp() override {
    plhInit();
    shared_ = plt::SharedSection(&flags_);
    ASSERT_NE(shared_, nullptr);
    for (int i = 0; i < 9; ++i) plhSetDesktopTitle(i, "");
  }
  PlhShared* shared_ = nullptr;
  DWORD flags_ = 0;
};

TEST_F(SharedState, SectionIsSharedWritableAndHoldsEveryField) {
  EXPECT_TRUE(flags_ & IMAGE_SCN_MEM_SHARED);
  EXPECT_TRUE(flags_ & IMAGE_SCN_MEM_WRITE);
  EXPECT_EQ(plhGetMemoryBlock(), shared_->m_MemoryBlock);
  EXPECT_EQ(plhGetCommandLineBuffer(), shared_->m_szCommandLine);
  EXPECT_EQ(plhGetDesktopTitle(0), shared_->m_szDesktopTitle[0]);
  EXPECT_EQ(plhGetDesktopTitle(8), shared_->m_szDesktopTitle[8]);
}

TEST_F(SharedState, OneInstanceAcrossProcesses) {
  auto* block = static_cast<BYTE*>(plhGetMemoryBlock());
  plhSetCurrentDesktop(7);
  plhSetDesktopTitle(4, "Set by the test");
  plhSetSwitching(TRUE);
  block[PLH_MEMORY_BLOCK_SIZE - 1] = 0x5A;
  std::string out = Probe("dump");
  EXPECT_EQ(plt::ProbeValue(out, "current"), "7");
  EXPECT_EQ(plt::ProbeValue(out, "title4"), "Set by the test");
  EXPECT_EQ(plt::ProbeValue(out, "switching"), "1");
  EXPECT_EQ(plt::ProbeValue(out, "block-last"), "90");
  EXPECT_EQ(plt::ProbeValue(out, "platform"), std::to_string(plhGetPlatform()));
  EXPECT_EQ(plt::ProbeValue(out, "plurana"), "0");  // the probe is not the main program

  Probe("set-current 2 set-title 5 \"Set by the probe\" set-block-last 165");
  EXPECT_EQ(plhGetCurrentDesktop(), 2);
  EXPECT_STREQ(plhGetDesktopTitle(5), "Set by the probe");
  EXPECT_EQ(block[PLH_MEMORY_BLOCK_SIZE - 1], 165);
  plhSetSwitching(FALSE);
  block[PLH_MEMORY_BLOCK_SIZE - 1] = 0;
}

TEST_F(SharedState, InitMakesThisProcessTheMainProgram) {
  shared_->m_nNumberOfDesktops = 5;
  shared_->m_nCurrentDesktop = 3;
  plhInit();
  EXPECT_EQ(shared_->m_nNumberOfDesktops, 0);
  EXPECT_EQ(plhGetCurrentDesktop(), 0);
  EXPECT_EQ(plhGetPlatform(), PLH_PLATFORM_XP);  // Wine reports Windows 7 (NT 6.1)
  EXPECT_NE(plhGetPLMessage(), 0u);
  EXPECT_EQ(plhGetPLMessage(), RegisterWindowMessageA("QRW\\PL"));
  EXPECT_EQ(shared_->m_dwPLProcessId, GetCurrentProcessId());
  EXPECT_TRUE(plhIsPlurana());
  plhSetNumberOfDesktops(4);
  EXPECT_EQ(shared_->m_nNumberOfDesktops, 4);
}

// A killed main program leaves its state in the section while other processes keep the library
// mapped; the next start must find none of it.
TEST_F(SharedState, InitForgetsWhatAKilledInstanceLeft) {
  plhSetSwitching(TRUE);
  plhSetNotifyWindow(HWND(0x1234));
  plhSetToolBarWindow(HWND(0x5678));
  shared_->m_bHooking = TRUE;
  shared_->m_bEndSessionReported = TRUE;
  memset(shared_->m_szModule, 'M', sizeof(shared_->m_szModule));
  memset(shared_->m_szCommandLine, 'C', sizeof(shared_->m_szCommandLine));
  memset(shared_->m_MemoryBlock, 0xEE, sizeof(shared_->m_MemoryBlock));
  plhInit();
  EXPECT_FALSE(plhSwitching());
  EXPECT_FALSE(plhHooking());
  EXPECT_EQ(shared_->m_hNotifyWindow, nullptr);
  EXPECT_EQ(shared_->m_hToolBarWindow, nullptr);
  EXPECT_FALSE(shared_->m_bEndSessionReported);
  EXPECT_EQ(shared_->m_szModule[0], 0);
  EXPECT_EQ(shared_->m_szCommandLine[sizeof(shared_->m_szCommandLine) - 1], 0);
  const std::vector<BYTE> block(shared_->m_MemoryBlock, shared_->m_MemoryBlock + PLH_MEMORY_BLOCK_SIZE);
  EXPECT_EQ(std::count(block.begin(), block.end(), 0), PLH_MEMORY_BLOCK_SIZE) << "reply areas cleared";
}

TEST_F(SharedState, TitleIsStoredOnlyWhenShorterThanThirtyCharacters) {
  struct Case {
    size_t length;
    bool stored;
  } cases[] = {{0, true}, {1, true}, {29, true}, {30, false}, {31, false}, {300, false}};
  for (const Case& c : cases) {
    plhSetDesktopTitle(3, "previous");
    std::string title(c.length, 'T');
    plhSetDesktopTitle(3, title.c_str());
    EXPECT_STREQ(plhGetDesktopTitle(3), c.stored ? title.c_str() : "previous") << c.length;
    EXPECT_STREQ(plhGetDesktopTitle(4), "") << c.length;
  }
}

TEST_F(SharedState, IndexOutsideTheSlotsTouchesNoSharedField) {
  for (int i = 0; i < 9; ++i) plhSetDesktopTitle(i, ("Desk " + std::to_string(i)).c_str());
  std::vector<BYTE> before = Snapshot(shared_);
  for (int index : {-1, 9, 10, 1000, INT_MIN, INT_MAX, -270}) {
    plhSetDesktopTitle(index, "Intruder");
    char* title = plhGetDesktopTitle(index);
    ASSERT_NE(title, nullptr) << index;
    EXPECT_STREQ(title, "") << index;
    auto* p = reinterpret_cast<BYTE*>(title);
    auto* s = reinterpret_cast<BYTE*>(shared_);
    EXPECT_TRUE(p + PLH_TITLE_SIZE <= s || p >= s + sizeof(PlhShared)) << index;
    strcpy(title, "Written by a caller");  // the slot is 30 writable bytes
    EXPECT_STREQ(plhGetDesktopTitle(index), "") << index;
    EXPECT_TRUE(Snapshot(shared_) == before) << "index " << index << " changed the shared section";
  }
}

TEST_F(SharedState, BadTitlePointerIsCaughtAndChangesNothing) {
  plhSetDesktopTitle(2, "kept");
  FileRestorer restore("c:\\plexcept.log");
  std::string logBefore = plt::ReadFileText("c:\\plexcept.log");
  std::vector<BYTE> before = Snapshot(shared_);
  plhSetDesktopTitle(2, nullptr);
  plhSetDesktopTitle(2, reinterpret_cast<const char*>(16));
  EXPECT_TRUE(Snapshot(shared_) == before);
  EXPECT_STREQ(plhGetDesktopTitle(2), "kept");
  std::string logAfter = plt::ReadFileText("c:\\plexcept.log");
  ASSERT_GT(logAfter.size(), logBefore.size());
  std::string added = logAfter.substr(logBefore.size());
  EXPECT_NE(added.find("Exception C0000005 caught at line "), std::string::npos) << added;
  EXPECT_NE(added.find(" in file plHooks/plHooks.cpp ("), std::string::npos) << added;
  EXPECT_NE(added.find("hooks_exports"), std::string::npos) << added;  // the command line
}

}  // namespace

// The main program asks the table of processes that have the library loaded before it sends a
// process a request only the library's hooks can carry out.
TEST_F(SharedState, KnowsWhichProcessesHaveTheLibraryLoaded) {
  const std::string probePath = "\"" + plt::BinPath("plHooksProbe.exe") + "\"";
  EXPECT_TRUE(plhLoadedIn(GetCurrentProcessId()));
  EXPECT_FALSE(plhLoadedIn(0));
  // No hooks are set here: a test application never loads the library.
  plt::Process plain;
  ASSERT_TRUE(plain.Start("\"" + plt::BinPath("testapp.exe") + "\"", false));
  Sleep(500);
  EXPECT_FALSE(plhLoadedIn(plain.Pid()));

  // In the table while it has the library, out of it once it has ended.
  plt::Process brief;
  ASSERT_TRUE(brief.Start(probePath + " sleep 1500", false));
  EXPECT_TRUE(plt::WaitUntil([&] { return plhLoadedIn(brief.Pid()) != FALSE; }));
  ASSERT_TRUE(brief.WaitExit(10000));
  EXPECT_FALSE(plhLoadedIn(brief.Pid()));

  // A killed process never leaves the table. Once the table is full of processes that no longer
  // exist, every process counts as having the library, and one that loads it takes an entry over.
  const std::vector<LONG> saved(std::begin(shared_->m_LoadedProcesses), std::end(shared_->m_LoadedProcesses));
  const LONG gone = 0x7FFFFFF0;  // no process has this id
  std::fill(std::begin(shared_->m_LoadedProcesses), std::end(shared_->m_LoadedProcesses), gone);
  EXPECT_TRUE(plhLoadedIn(plain.Pid()));
  plt::Process late;
  ASSERT_TRUE(late.Start(probePath + " sleep 20000", false));
  const LONG* table = shared_->m_LoadedProcesses;
  EXPECT_TRUE(plt::WaitUntil(
      [&] { return std::find(table, table + PLH_PROCESS_SLOTS, LONG(late.Pid())) != table + PLH_PROCESS_SLOTS; }));
  late.Kill();
  std::copy(saved.begin(), saved.end(), shared_->m_LoadedProcesses);
}

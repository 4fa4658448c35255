// The icon requests inside the shell's process: this test process plays the main program (hooks,
// completion events, the memory block) and asks the hooks inside fakeshell.exe, as pl.exe does, to
// list, save and restore the desktop list view's items. What the list view shows afterwards is
// read back through the fixture. A block written badly (by a faulty or hostile program) must never
// take the shell down.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "FakeShell.h"
#include "IconBlock.h"
#include "TestSupport.h"
#include "plHooks.h"
#include "plWire.h"

namespace {

using Item = plfx::ShellItem;

std::vector<Item> ShellItems() { return plfx::FakeShellItems(); }

class IconRequests : public testing::Test {
 protected:
  void SetUp() override {
    plhInit();
    const char* names[] = {PL_EVENT_ICON_GET_COMPLETION, PL_EVENT_ICON_SAVE_COMPLETION, PL_EVENT_ICON_LOAD_COMPLETION};
    for (int i = 0; i < 3; ++i) events_[i] = CreateEventA(nullptr, TRUE, FALSE, names[i]);
    plhHook();
    shell_.Start("\"" + plt::BinPath(PLFS_EXE) + "\" --items \"Alpha@10:20,Beta@3999:5,Gamma@4000:5\"", false);
    ASSERT_TRUE(plt::WaitUntil([] { return plfx::FakeShellListView() != nullptr; }, 10000));
    list_ = plfx::FakeShellListView();
    ASSERT_TRUE(plt::WaitUntil([] { return ShellItems().size() == 3; }));
  }
  void TearDown() override {
    shell_.Kill();
    plhUnHook();
    for (HANDLE e : events_) CloseHandle(e);
  }

  BYTE* Block() { return static_cast<BYTE*>(plhGetMemoryBlock()); }
  IconBlockHeader& Header() { return *reinterpret_cast<IconBlockHeader*>(Block()); }

  // Posts the request to the list view as pl.exe does and waits for its event.
  bool Ask(WPARAM request, LPARAM argument, int event) {
    if (request == PL_REQ_LIST_ICONS || !(argument & 1)) Header().count = -1;
    ResetEvent(events_[event]);
    if (!PostMessageA(list_, plhGetPLMessage(), request, argument)) return false;
    return WaitForSingleObject(events_[event], 10000) == WAIT_OBJECT_0;
  }
  bool List() { return Ask(PL_REQ_LIST_ICONS, 0, 0); }
  bool Save(int desktop) { return Ask(PL_REQ_ICON_POSITIONS, desktop * 2, 1); }
  bool Restore(const std::vector<Item>& entries) {
    CIconBlockWriter writer(Block(), PLH_MEMORY_BLOCK_SIZE, IconEntryForm::Position);
    for (const Item& e : entries) writer.Append(e.name.c_str(), e.name.size(), e.x, e.y);
    writer.Finish();
    return Ask(PL_REQ_ICON_POSITIONS, 3 * 2 + 1, 2);
  }
  std::vector<Item> Entries(IconEntryForm form) {
    std::vector<Item> out;
    CIconBlockReader reader(Block(), PLH_MEMORY_BLOCK_SIZE, form);
    char name[PL_ICON_NAME_MAX];
    LONG x = 0, y = 0;
    while (reader.Next(name, sizeof(name), &x, &y)) {
      if (form == IconEntryForm::Name) x = y = 0;
      out.push_back({name, x, y});
    }
    EXPECT_TRUE(reader.Complete());
    return out;
  }
  bool ShellAnswers() { return shell_.Running() && plfx::Send(plfx::FakeShellProgman(), "ping") == 1; }

  plt::Process shell_;
  HWND list_ = nullptr;
  HANDLE events_[3] = {};
};

TEST_F(IconRequests, ListAndSaveReadTheItemsAsTheyStand) {
  ASSERT_TRUE(plfx::Send(plfx::FakeShellProgman(), "add ''"));  // an item without a text
  ASSERT_TRUE(List());
  std::vector<Item> names = {{"Alpha", 0, 0}, {"Beta", 0, 0}, {"Gamma", 0, 0}};
  EXPECT_EQ(Entries(IconEntryForm::Name), names) << "every item with a text, in list order";
  EXPECT_EQ(Header().used, DWORD(6 + 5 + 6));

  ASSERT_TRUE(Save(2));
  std::vector<Item> saved = {{"Alpha", 10, 20}, {"Beta", 3999, 5}};
  EXPECT_EQ(Entries(IconEntryForm::Position), saved) << "an item at x = 4000 or beyond is not saved";
  EXPECT_EQ(Header().used, DWORD(6 + 8 + 5 + 8));

  ASSERT_TRUE(plfx::Send(plfx::FakeShellProgman(), "clear"));
  ASSERT_TRUE(List());
  EXPECT_EQ(Header().count, 0) << "an empty desktop still completes";
  EXPECT_EQ(Header().used, 0u);
}

TEST_F(IconRequests, RestorePlacesNamedItemsAndCountsThem) {
  ASSERT_TRUE(plfx::Send(plfx::FakeShellProgman(), "add Dup 500 500"));
  ASSERT_TRUE(plfx::Send(plfx::FakeShellProgman(), "add Dup 600 600"));
  ASSERT_TRUE(Restore({{"Alpha", 100, 200},
                       {"Nowhere", 1, 1},            // no such item: left out of the count
                       {"Dup", 300, 300},            // the first item of that text, once per entry
                       {"Dup", 400, 410},
                       {"Beta", 50, 65536 + 10}}));  // positions are cut to 16 bits
  EXPECT_EQ(Header().count, 4);
  std::vector<Item> expected = {
      {"Alpha", 100, 200}, {"Beta", 50, 10}, {"Gamma", 4000, 5}, {"Dup", 400, 410}, {"Dup", 600, 600}};
  EXPECT_EQ(ShellItems(), expected);
}

TEST_F(IconRequests, HostileListsAreCutToTheBlockAndNamesToTheirLimit) {
  // More long names than the block holds, one longer than any name the list view hands out.
  ASSERT_TRUE(plfx::Send(plfx::FakeShellProgman(), "clear"));
  const int n = 140;
  const size_t length = 1000;
  for (int i = 0; i < n; ++i) {
    char prefix[16];
    snprintf(prefix, sizeof(prefix), "%04d", i);
    ASSERT_TRUE(plfx::Send(plfx::FakeShellProgman(), "add " + (prefix + std::string(length - 4, 'n')) + " 10 10"));
  }
  ASSERT_TRUE(List());
  std::vector<Item> names = Entries(IconEntryForm::Name);
  const size_t fit = (PLH_MEMORY_BLOCK_SIZE - PL_ICON_BLOCK_HEADER) / (length + 1);
  ASSERT_EQ(names.size(), fit) << "the entries that fit; the others are left out";
  EXPECT_EQ(names.back().name.substr(0, 4), "0129");
  EXPECT_EQ(Header().used, DWORD(fit * (length + 1)));

  ASSERT_TRUE(plfx::Send(plfx::FakeShellProgman(), "clear"));
  ASSERT_TRUE(plfx::Send(plfx::FakeShellProgman(), "add " + std::string(1500, 'L') + " 20 20"));
  ASSERT_TRUE(Save(0));
  std::vector<Item> saved = Entries(IconEntryForm::Position);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].name.size(), PL_ICON_NAME_MAX - 1) << "a text is cut to 1023 characters";
  EXPECT_TRUE(ShellAnswers());
}

TEST_F(IconRequests, CorruptedBlockNeverHarmsTheShell) {
  const size_t payload = PLH_MEMORY_BLOCK_SIZE - PL_ICON_BLOCK_HEADER;
  struct Case {
    const char* what;
    void (*write)(BYTE* block, size_t payload);
    LONG placed;
  } cases[] = {
      {"count beyond the entries",
       [](BYTE* b, size_t) {
         memcpy(b + 8, "Alpha\0\x05\0\0\0\x06\0\0\0", 14);
         IconBlockHeader h{14, 1000000};
         memcpy(b, &h, sizeof(h));
       },
       1},
      {"a text without its NUL up to the end of the block",
       [](BYTE* b, size_t p) {
         memset(b + 8, 'A', p);
         IconBlockHeader h{DWORD(p), 1};
         memcpy(b, &h, sizeof(h));
       },
       0},
      {"a text whose position runs past the block",
       [](BYTE* b, size_t p) {
         // Entries of 1000-character texts up to the end; the last one has no room for x and y.
         size_t at = 8, k = 0;
         for (; at + 1009 <= 8 + p; at += 1009, ++k) {
           memset(b + at, 'A', 1000);
           memset(b + at + 1000, 0, 9);
         }
         size_t last = 8 + p - at - 2;
         memset(b + at, 'B', last);
         b[at + last] = 0;
         IconBlockHeader h{DWORD(p), LONG(k + 1)};
         memcpy(b, &h, sizeof(h));
       },
       0},
      {"a negative count",
       [](BYTE* b, size_t) {
         memcpy(b + 8, "Alpha\0\x05\0\0\0\x06\0\0\0", 14);
         IconBlockHeader h{14, -5};
         memcpy(b, &h, sizeof(h));
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    memset(Block(), 0, PLH_MEMORY_BLOCK_SIZE);
    c.write(Block(), payload);
    ResetEvent(events_[2]);
    ASSERT_TRUE(PostMessageA(list_, plhGetPLMessage(), PL_REQ_ICON_POSITIONS, 1));
    ASSERT_EQ(WaitForSingleObject(events_[2], 10000), WAIT_OBJECT_0) << "the request still completes";
    EXPECT_EQ(Header().count, c.placed);
    EXPECT_TRUE(ShellAnswers());
  }
  EXPECT_EQ(ShellItems()[0], (Item{"Alpha", 5, 6})) << "the valid entry before the damage was placed";
}

TEST_F(IconRequests, DesktopIconWindowIsTheShellsListView) {
  EXPECT_EQ(plhGetDesktopIconWindow(), list_);
  shell_.Kill();
  ASSERT_TRUE(plt::WaitUntil([] { return plfx::FakeShellProgman() == nullptr; }));
  EXPECT_EQ(plhGetDesktopIconWindow(), nullptr);
}

}  // namespace

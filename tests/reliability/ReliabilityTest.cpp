// Fault injection against the real pl.exe: killed at random moments of switches, fed random and
// hostile messages, its shared state and its registry corrupted, its applications hanging and
// dying. Whatever happens, no window may be lost, nothing may crash and the exception log stays
// empty. Sizes and the seed come from the environment or the command line (PL_RELIABILITY_KILLS /
// --kills=N, PL_RELIABILITY_MESSAGES / --messages=N, PL_RELIABILITY_SEED / --seed=N). The defaults
// keep each of the suite's parts of this program (tests/reliability/CMakeLists.txt) under two minutes; the full size (50 kills, 10,000 messages) and longer
// soaks are run by hand. The seed and the figures are printed.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include "E2e.h"
#include "HooksTestSupport.h"
#include "PLDeskPassword.h"
#include "plDebug.h"
#include "plWire.h"

namespace {

using e2e::MapOf;
using e2e::Visible;

// A size from "--name=N" on the command line, else PL_RELIABILITY_<NAME>, else the default.
unsigned Param(const char* name, unsigned fallback) {
  std::string flag = std::string("--") + name + "=";
  std::string line = GetCommandLineA();
  size_t at = line.find(flag);
  if (at != std::string::npos) return unsigned(strtoul(line.c_str() + at + flag.size(), nullptr, 10));
  std::string var = "PL_RELIABILITY_";
  for (const char* c = name; *c; ++c) var += char(toupper(static_cast<unsigned char>(*c)));
  const char* value = getenv(var.c_str());
  return value && *value ? unsigned(strtoul(value, nullptr, 10)) : fallback;
}

struct Figures {
  unsigned seed = 0;
  unsigned kills = 0;
  unsigned messages = 0;
  unsigned switches = 0;
  unsigned lost = 0;
  unsigned keptTrying = 0;  // questions of slow switches answered with "Yes"
};
Figures g_figures;

size_t ExceptionsLogged() { return plt::ReadLines(PLD_EXCEPTION_LOG).size(); }

// Prints the seed first and the figures last, for the closing note of a run.
class FiguresReport : public testing::Environment {
 public:
  void SetUp() override {
    g_figures.seed = Param("seed", GetTickCount());
    DeleteFileA(PLD_EXCEPTION_LOG);
    printf("[reliability] seed=%u\n", g_figures.seed);
  }
  void TearDown() override {
    printf("[reliability] seed=%u kills survived=%u messages sent=%u switches=%u (slow: %u) windows lost=%u "
           "exceptions logged=%u\n",
           g_figures.seed, g_figures.kills, g_figures.messages, g_figures.switches, g_figures.keptTrying,
           g_figures.lost, unsigned(ExceptionsLogged()));
  }
};
[[maybe_unused]] const auto* const kReport = testing::AddGlobalTestEnvironment(new FiguresReport);

DWORD Bit(int d) { return 1u << d; }

// The current desktop as the running program publishes it (0 before the first switch).
int Current(HWND main) { return int(UINT_PTR(GetPropA(main, PL_PROP_CURRENT_DESKTOP))); }

// A round trip through pl.exe: everything posted before has been handled.
bool RoundTrip(HWND main) { return e2e::Ask(main, WM_NULL, 0, 0, 20000) != -1; }

const char* const kLog = "c:\\plurana-reliability.log";
const char* const kKilledLog = "c:\\plurana-reliability-killed.log";  // the log of the run killed last

BOOL CALLBACK CollectTitled(HWND w, LPARAM out) {
  char title[128] = {};
  if (IsWindowVisible(w) && GetWindowTextA(w, title, sizeof(title)) && strncmp(title, "Plurana", 7) == 0)
    *reinterpret_cast<std::string*>(out) += std::string("  window: ") + title + "\n";
  return TRUE;
}

// What the program shows and last logged, for a check that failed.
std::string ProgramState() {
  std::string state;
  EnumWindows(&CollectTitled, reinterpret_cast<LPARAM>(&state));
  std::vector<std::string> lines = plt::ReadLines(kLog);
  for (size_t i = lines.size() > 12 ? lines.size() - 12 : 0; i < lines.size(); ++i) state += "  log: " + lines[i] + "\n";
  return state;
}

// Switches to desktop (1-based) as a second start asks for it (the hotkey code, posted), and waits
// for the end of the switch; the recorded desktop is reset first, so that a value left by a killed
// run cannot pass for it.
void RequestSwitch(int desktop) {
  PostMessageA(plt::FindPluranaWindow(), PL_WM_EXTERNAL, EXT_HOTKEY, desktop);
}

// A machine under load may take longer than the switch allows for hiding or showing many windows:
// the user's answer to its question is to keep trying.
bool Switch(int desktop) {
  plt::SetDword("Settings", "CurrentDesktop", 99);
  RequestSwitch(desktop);
  bool done = e2e::WaitCurrent(desktop, 60000, [] {
    for (const char* question : {"Plurana - Failed to hide windows", "Plurana - Failed to show windows"})
      if (plt::AnswerBox(question, "&Yes", 0)) ++g_figures.keptTrying;
    // A shell whose icon work never completes (the shared block spoiled): the user stops waiting.
    plt::AnswerBox("Plurana - Icon Positions", "&No", 0);
  });
  g_figures.switches += done;
  if (!done) printf("switch to %d failed:\n%s", desktop, ProgramState().c_str());
  return done;
}

// Windows of several test applications spread over the first desktops (3 unless told), each created
// while its desktop is current; the run ends on the last of them.
class Population {
 public:
  void Spread(int perDesktop, int processes, int desktops = 3) {
    while (int(apps_.size()) < processes) apps_.push_back(std::make_unique<e2e::TestApp>());
    for (int d = 0; d < desktops; ++d) {
      if (d > 0) {
        ASSERT_TRUE(Switch(d + 1));
      }
      for (int i = 0; i < perDesktop; ++i) {
        std::string description = "window title=\"Desk" + std::to_string(d + 1) + " #" + std::to_string(i) +
                                  "\" x=" + std::to_string(20 * i) + " y=" + std::to_string(30 * d + 10 * i);
        HWND w = apps_[i % processes]->Create(description);
        ASSERT_TRUE(w);
        windows.push_back(w);
      }
    }
  }
  e2e::TestApp& App(size_t i) { return *apps_[i]; }
  // After an orderly end every window is visible again; the hidden or vanished ones are lost.
  unsigned CountLost(DWORD settleMs = 10000) const {
    plt::WaitUntil([&] { return Lost() == 0; }, settleMs);
    return Lost();
  }
  std::vector<HWND> windows;

 private:
  unsigned Lost() const {
    unsigned lost = 0;
    for (HWND w : windows) lost += !Visible(w);
    return lost;
  }
  std::vector<std::unique_ptr<e2e::TestApp>> apps_;
};

class Reliability : public testing::Test {
 protected:
  void SetUp() override {
    plt::ResetStoredState();
    plt::SetString("Settings", "DebugFile", kLog);
    plt::SetDword("Settings", "DebugLevel", Param("loglevel", 3));  // progress and failures, for a run that fails
    plt::SetDword("Settings", "EnableSwitchProgBar", 0);  // the switches, not the dialog, are at stake
  }
  // Ends the program in order and counts the windows that did not come back.
  void CloseAndCount(std::unique_ptr<plt::Plurana>& pl, Population& population) {
    // Showing every desktop's windows may outlast its time limit on a busy machine: the question is
    // answered as a patient user would, while the close runs.
    std::atomic<bool> ended{false};
    bool closed = false;
    // Under heavy load every show is a slow trip through the applications and the X server: a few
    // minutes are still an orderly end, a hang is not.
    std::thread closer([&] {
      closed = pl->Close(300000);
      ended = true;
    });
    DWORD start = GetTickCount();
    while (!ended) plt::AnswerBox("Plurana - Failed to show windows", "&Yes", 500);
    closer.join();
    printf("[reliability] orderly end in %lu ms\n", GetTickCount() - start);
    ASSERT_TRUE(closed) << "an orderly end\n" << ProgramState();
    pl.reset();
    unsigned lost = population.CountLost();
    g_figures.lost += lost;
    EXPECT_EQ(lost, 0u) << "windows lost";
  }
};

// What a window of the test is at a moment: where the program says it lives and whether it shows.
std::string Inconsistency(HWND w, int current, int count) {
  const DWORD map = MapOf(w);
  const bool visible = IsWindowVisible(w) != FALSE;
  const bool onCurrent = map == 0 ? visible : (map & (Bit(current) | Bit(PL_GLOBAL_DESKTOP))) != 0;
  if (onCurrent && !visible) return "hidden on the current desktop";
  if (!onCurrent && visible) return "shown on the current desktop without belonging to it";
  if (visible) return {};
  for (int d = 0; d < count; ++d) {
    if (!(map & Bit(d)) || d == current) continue;
    for (HWND r : e2e::RecoveryWindows(d))
      if (r == w) return {};
  }
  return "hidden without a record of its desktop";
}

// The windows of `windows` that are not where the program says they are, each with the lines of the
// killed and of the running program's logs that name it; empty when all are (given a few seconds to
// settle).
std::string Inconsistencies(const std::vector<HWND>& windows, int current) {
  std::string report;
  std::vector<HWND> misplaced;
  plt::WaitUntil([&] {
    report.clear();
    misplaced.clear();
    for (HWND w : windows) {
      std::string problem = Inconsistency(w, current, 5);
      if (problem.empty()) continue;
      report += "window " + std::to_string(UINT_PTR(w)) + ": " + problem + "\n";
      misplaced.push_back(w);
    }
    return report.empty();
  }, 10000);
  for (HWND w : misplaced) {
    char hex[16];
    wsprintfA(hex, "%X", unsigned(UINT_PTR(w)));
    for (const char* log : {kKilledLog, kLog})
      for (const std::string& line : plt::ReadLines(log))
        if (line.find(hex) != std::string::npos) report += std::string("  ") + log + ": " + line + "\n";
  }
  // Also on the output's own lines, which survive where a long failure message is cut short.
  if (!report.empty()) printf("[reliability] misplaced windows:\n%s", report.c_str());
  return report;
}

// The kills come in two halves, each with a program start and windows of its own, so that the
// suite can run them side by side; half h draws its moments from seed + h.
class RandomKills : public Reliability, public testing::WithParamInterface<unsigned> {};

TEST_P(RandomKills, KilledAtRandomMomentsOfSwitchesItNeverLosesAWindow) {
  const unsigned all = Param("kills", 15), half = GetParam();
  const unsigned kills = half == 0 ? (all + 1) / 2 : all / 2;
  std::mt19937 random(g_figures.seed + half);
  Population population;
  auto pl = std::make_unique<plt::Plurana>();
  ASSERT_TRUE(pl->Started());
  ASSERT_NO_FATAL_FAILURE(population.Spread(20, 4));
  int current = 3;
  for (unsigned k = 0; k < kills; ++k) {
    int target = current % 3 + 1 + int(random() % 2);
    if (target > 3) target -= 3;
    DWORD delay = random() % 301;
    SCOPED_TRACE(testing::Message() << "kill " << k << " of a switch to " << target << " after " << delay << " ms");
    RequestSwitch(target);
    Sleep(delay);
    pl->Proc().Kill();
    CopyFileA(kLog, kKilledLog, FALSE);
    pl = std::make_unique<plt::Plurana>();
    ASSERT_TRUE(pl->Started());
    current = 2 + int(random() % 2);  // a restart begins on desktop 1
    ASSERT_TRUE(Switch(current)) << "a switch works after the restart";
    ++g_figures.kills;
    // Every window is where the restarted program says it is, right after the kill that moved it.
    std::string report = Inconsistencies(population.windows, current - 1);
    ASSERT_EQ(report, "") << report;
  }
  CloseAndCount(pl, population);
  EXPECT_EQ(ExceptionsLogged(), 0u);
}
INSTANTIATE_TEST_SUITE_P(Halves, RandomKills, testing::Values(0u, 1u));

// Killed while an application is still busy and has not yet carried out the hides the switch sent
// it: it carries them out after the restart has started. The restart must take the windows back
// as hidden ones of their desktop, not leave them hidden without a record.
TEST_F(Reliability, KilledBeforeABusyApplicationHidItsWindowsItNeverLosesOne) {
  Population population;
  auto pl = std::make_unique<plt::Plurana>();
  ASSERT_TRUE(pl->Started());
  ASSERT_NO_FATAL_FAILURE(population.Spread(3, 1, 1));
  ASSERT_TRUE(population.App(0).Command("hang 4000"));
  RequestSwitch(2);
  Sleep(500);  // the hides are on their way to the busy application
  pl->Proc().Kill();
  ++g_figures.kills;
  CopyFileA(kLog, kKilledLog, FALSE);
  pl = std::make_unique<plt::Plurana>();
  ASSERT_TRUE(pl->Started());
  Sleep(4000);  // the application has carried out the hides
  std::string report = Inconsistencies(population.windows, 0);
  EXPECT_EQ(report, "") << report;
  CloseAndCount(pl, population);
}

// Killed while a switch waits for the user: the question about a window that does not hide, and
// the password dialog of the desktop being entered.
TEST_F(Reliability, KilledWhileASwitchAsksTheUserItNeverLosesAWindow) {
  struct Case {
    const char* name;
    bool hang;
    int target;
    const char* dialog;
  };
  const Case cases[] = {{"hide question", true, 2, "Plurana - Failed to hide windows"},
                        {"password dialog", false, 3, "Plurana - Enter password for Desktop 3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    plt::SetString("Settings\\Desktop3", "Password", TransformPassword("Kill9"));
    Population population;
    auto pl = std::make_unique<plt::Plurana>();
    ASSERT_TRUE(pl->Started());
    ASSERT_NO_FATAL_FAILURE(population.Spread(4, 2, 2));  // desktop 3 is entered only below
    ASSERT_TRUE(Switch(1));
    e2e::TestApp hung;
    if (c.hang) {
      ASSERT_TRUE(hung.Create("window title=Stuck"));
      ASSERT_TRUE(hung.Command("hang 30000"));
    }
    RequestSwitch(c.target);
    ASSERT_TRUE(plt::WaitUntil([&] { return plt::FindTopWindow(c.dialog) != nullptr; }, 20000));
    pl->Proc().Kill();
    hung.Proc().Kill();
    ++g_figures.kills;
    pl = std::make_unique<plt::Plurana>();
    ASSERT_TRUE(pl->Started());
    ASSERT_TRUE(Switch(2)) << "a switch works after the restart";
    CloseAndCount(pl, population);
  }
  EXPECT_EQ(ExceptionsLogged(), 0u);
}

TEST_F(Reliability, HostileMessagesLeaveTheDesktopsConsistent) {
  const unsigned count = Param("messages", 3000);
  std::mt19937 random(g_figures.seed ^ 0x5EED);
  Population population;
  auto pl = std::make_unique<plt::Plurana>("", false, [] { plt::AnswerBox("Plurana - Debug Logging", "OK", 0); });
  ASSERT_TRUE(pl->Started());
  const HWND main = pl->Window();
  ASSERT_NO_FATAL_FAILURE(population.Spread(4, 2));
  e2e::TestApp& app = population.App(0);
  HWND parent = population.windows.back();
  HWND child = app.Create("window name=child style=0x50000000 owner=" +
                          std::to_string(UINT_PTR(parent)) + " w=50 h=20");
  HWND dead = app.Create("window name=dead title=Dead");
  ASSERT_TRUE(child && dead && app.Command("destroy dead"));

  std::vector<HWND> handles = population.windows;
  for (HWND h : {child, dead, HWND(UINT_PTR(dead) + 2), main, GetDesktopWindow(),
                 FindWindowA("Progman", "Program Manager"), FindWindowA("Shell_TrayWnd", nullptr), HWND(nullptr),
                 HWND(1), HWND(UINT_PTR(0xFFFFFFFF))})
    handles.push_back(h);
  const LPARAM desktops[] = {-1, 0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 99, 0x7FFFFFFF, LPARAM(0x80000000)};
  // Codes that open a menu or end the program wait for a user: they are not sent.
  auto codeAllowed = [](UINT code) {
    return code != EXT_SHUTDOWN && code != EXT_TOOLBAR_CONTEXT && code != EXT_DESKTOP_MENU;
  };
  auto pickHandle = [&] {
    return random() % 8 == 0 ? HWND(UINT_PTR(random())) : handles[random() % handles.size()];
  };
  auto pickDesktop = [&] { return random() % 8 == 0 ? LPARAM(random()) : desktops[random() % std::size(desktops)]; };

  for (unsigned i = 0; i < count; ++i) {
    UINT msg = 0;
    WPARAM wp = 0;
    LPARAM lp = 0;
    switch (random() % 10) {
      case 0: case 1: case 2: case 3: {
        UINT code = random() % 40;
        if (!codeAllowed(code)) code = EXT_WINDOW_ACTIVATED;
        msg = PL_WM_EXTERNAL;
        wp = code;
        lp = random() % 2 ? LPARAM(pickHandle()) : pickDesktop();
        break;
      }
      case 4: case 5: msg = PL_WM_MOVE_WINDOW; break;
      case 6: msg = PL_WM_COPY_WINDOW; break;
      case 7: msg = PL_WM_REMOVE_WINDOW; break;
      case 8: msg = PL_WM_IS_WINDOW_PRESENT; break;
      default: msg = PL_WM_RELOCATE_WINDOW; break;
    }
    if (msg != PL_WM_EXTERNAL) {
      wp = WPARAM(pickHandle());
      lp = msg == PL_WM_RELOCATE_WINDOW ? LPARAM(random() % 120) - 10 : pickDesktop();
    }
    if (random() % 10 == 0) {
      LRESULT reply = e2e::Ask(main, msg, wp, lp, 20000);
      ASSERT_NE(reply, -1) << "pl.exe answers message " << i;
      // 2001 answers 0; moves and copies one of the PL_REPLY_ values; the others 0 or 1.
      const ULONG_PTR highest = msg == PL_WM_EXTERNAL ? 0 : msg <= PL_WM_COPY_WINDOW ? PL_REPLY_RETRY : 1;
      EXPECT_LE(ULONG_PTR(reply), highest) << "message " << msg;
    } else {
      PostMessageA(main, msg, wp, lp);
    }
    ++g_figures.messages;
    if (i % 100 == 99) {
      ASSERT_TRUE(RoundTrip(main)) << "after message " << i;
    }
    if (i % 1000 == 999) {
      ASSERT_TRUE(Switch(Current(main) == 0 ? 2 : 1)) << "after message " << i;
    }
  }
  ASSERT_TRUE(RoundTrip(main));
  ASSERT_TRUE(pl->Proc().Running());

  const int current = Current(main);
  std::string report = Inconsistencies(population.windows, current);
  EXPECT_EQ(report, "");
  EXPECT_EQ(ExceptionsLogged(), 0u);
  ASSERT_TRUE(Switch(current == 2 ? 1 : 3)) << "and it still switches";
  CloseAndCount(pl, population);
}

// Valid requests in a random order, as other programs and the user make them: switches, moves,
// copies, making global and removing, with windows coming while it runs. After every step each
// window is where its map says: shown exactly when the map holds the current desktop or the global
// bit, and hidden only with a record of its desktop.
TEST_F(Reliability, RandomRequestsLeaveEveryWindowWhereItsMapSays) {
  const unsigned steps = Param("steps", 300);
  std::mt19937 random(g_figures.seed ^ 0xD15C);
  Population population;
  auto pl = std::make_unique<plt::Plurana>();
  ASSERT_TRUE(pl->Started());
  const HWND main = pl->Window();
  ASSERT_NO_FATAL_FAILURE(population.Spread(3, 2));
  int current = 3;
  unsigned created = 0;
  for (unsigned step = 0; step < steps; ++step) {
    HWND w = population.windows[random() % population.windows.size()];
    const int d = int(random() % 4);
    const unsigned what = random() % 12;
    const char* names[] = {"switch", "move", "copy", "global", "remove", "new window"};
    const unsigned kind = what < 2 ? 0 : what < 5 ? 1 : what < 8 ? 2 : what < 9 ? 3 : what < 11 ? 4 : 5;
    SCOPED_TRACE(testing::Message() << "step " << step << ": " << names[kind] << " " << w << " desktop " << d + 1
                                    << " (current " << current << ")");
    LRESULT reply = 0;
    switch (kind) {
      case 0:  // to another desktop: a switch to the current one does nothing
        current = d + 1 == current ? current % 4 + 1 : d + 1;
        ASSERT_TRUE(Switch(current));
        break;
      case 1: reply = e2e::Ask(main, PL_WM_MOVE_WINDOW, WPARAM(w), d); break;
      case 2: reply = e2e::Ask(main, PL_WM_COPY_WINDOW, WPARAM(w), d); break;
      case 3: reply = e2e::Ask(main, PL_WM_MOVE_WINDOW, WPARAM(w), PL_GLOBAL_DESKTOP); break;
      case 4: reply = e2e::Ask(main, PL_WM_REMOVE_WINDOW, WPARAM(w), 0); break;
      default: {
        HWND fresh = population.App(created % 2).Create("window title=\"Fresh #" + std::to_string(created) + "\"");
        ++created;
        ASSERT_TRUE(fresh);
        population.windows.push_back(fresh);
        break;
      }
    }
    ASSERT_NE(reply, -1) << "pl.exe answers";
    ASSERT_TRUE(RoundTrip(main));
    ++g_figures.messages;
    std::string report = Inconsistencies(population.windows, current - 1);
    ASSERT_EQ(report, "") << report;
  }
  EXPECT_EQ(ExceptionsLogged(), 0u);
  CloseAndCount(pl, population);
}

// Another process writes nonsense into the hooks library's shared section while the program and
// the hooked applications work: counts of -1 and huge counts, strings without an end, handles of
// nothing. Nothing crashes in pl.exe or in the hooked processes.
TEST_F(Reliability, CorruptSharedStateCrashesNothing) {
  HMODULE hooks = LoadLibraryA(plt::BinPath("plHooks.dll").c_str());
  ASSERT_TRUE(hooks);
  PlhShared* shared = plt::SharedSection(nullptr);
  ASSERT_TRUE(shared);
  Population population;
  auto pl = std::make_unique<plt::Plurana>();
  ASSERT_TRUE(pl->Started());
  ASSERT_NO_FATAL_FAILURE(population.Spread(3, 2));
  const std::vector<BYTE> sane(reinterpret_cast<BYTE*>(shared), reinterpret_cast<BYTE*>(shared + 1));

  struct Case {
    const char* name;
    std::function<void(PlhShared&)> corrupt;
  };
  const Case cases[] = {
      {"count -1", [](PlhShared& s) { s.m_nNumberOfDesktops = -1; s.m_nCurrentDesktop = -1; }},
      {"huge counts", [](PlhShared& s) { s.m_nNumberOfDesktops = 0x7FFFFFFF; s.m_nCurrentDesktop = 1 << 30; }},
      {"unterminated strings",
       [](PlhShared& s) {
         memset(s.m_szDesktopTitle, 'T', sizeof(s.m_szDesktopTitle));
         memset(s.m_szModule, 'M', sizeof(s.m_szModule));
         memset(s.m_szCommandLine, 'C', sizeof(s.m_szCommandLine));
       }},
      {"garbage handles",
       [](PlhShared& s) {
         s.m_hNotifyWindow = HWND(UINT_PTR(0xDEADBEEF));
         s.m_hToolBarWindow = HWND(UINT_PTR(0x12345678));
         s.m_dwPLProcessId = 0xFFFFFFFF;
         s.m_uPLMessage = 0xC0DE;
       }},
      {"garbage memory block", [](PlhShared& s) { memset(s.m_MemoryBlock, 0xFF, sizeof(s.m_MemoryBlock)); }},
      {"garbage show batches", [](PlhShared& s) { memset(&s.m_ShowBatches, 0xFF, sizeof(s.m_ShowBatches)); }},
      {"no process listed as having the library",
       [](PlhShared& s) { memset(s.m_LoadedProcesses, 0, sizeof(s.m_LoadedProcesses)); }},
      {"switching flag left set", [](PlhShared& s) { s.m_bSwitching = TRUE; }},
  };
  int desktop = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.corrupt(*shared);
    // The hooks see the nonsense in every process: windows come, are activated and switched.
    HWND w = population.App(1).Create("window title=\"Under corruption\" x=300 y=300");
    ASSERT_TRUE(w);
    population.windows.push_back(w);
    SetForegroundWindow(w);
    for (HWND other : population.windows) PostMessageA(other, WM_NCACTIVATE, TRUE, 0);
    desktop = desktop == 3 ? 1 : desktop + 1;
    EXPECT_TRUE(Switch(desktop)) << "it still switches";
    EXPECT_TRUE(pl->Proc().Running());
    EXPECT_TRUE(population.App(0).Command("ping") && population.App(1).Command("ping")) << "hooked processes live";
  }
  memcpy(shared, sane.data(), sane.size());
  ASSERT_TRUE(Switch(desktop == 1 ? 2 : 1)) << "the program sets the current desktop again";
  CloseAndCount(pl, population);
  EXPECT_EQ(ExceptionsLogged(), 0u);
  FreeLibrary(hooks);
}

// Every value the program keeps under Settings, with its type, as a clean run leaves them.
struct StoredValue {
  std::string key;
  std::string name;
  DWORD type;
};

void CollectValues(HKEY parent, const std::string& path, std::vector<StoredValue>* out) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(parent, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof(name), type = 0;
    if (RegEnumValueA(key, i, name, &size, nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) break;
    out->push_back({path, name, type});
  }
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof(name);
    if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    CollectValues(parent, path + "\\" + name, out);
  }
  RegCloseKey(key);
}

void WriteRaw(const StoredValue& v, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, v.key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  RegSetValueExA(key, v.name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
}

// Every setting and per-desktop value of the wrong type, of the wrong size, as a huge string, or
// with its key missing: the program starts, switches and ends in order, and writes every value
// back with its own type.
TEST_F(Reliability, HostileRegistryValuesFallBackToDefaultsAndAreRewritten) {
  const std::string root = "Software\\Quarrowin\\Plurana\\Settings";
  {
    plt::Plurana pl;
    ASSERT_TRUE(pl.Started());
    ASSERT_TRUE(pl.Close(20000));
  }
  std::vector<StoredValue> values;
  CollectValues(HKEY_CURRENT_USER, root, &values);
  ASSERT_GT(values.size(), 50u) << "settings and per-desktop values";

  const std::string huge(100000, 'H');
  const BYTE shortBytes[3] = {0xFF, 0xFF, 0xFF};
  const DWORD minusOne = 0xFFFFFFFF;
  struct Case {
    const char* name;
    std::function<void(const StoredValue&)> spoil;
  };
  const Case cases[] = {
      {"wrong type",
       [&](const StoredValue& v) {
         if (v.type == REG_DWORD) WriteRaw(v, REG_SZ, "garbage", 8);
         else WriteRaw(v, REG_DWORD, &minusOne, sizeof(minusOne));
       }},
      // Any length is a string of its own (a password, a title): only numbers have a wrong size.
      {"wrong size",
       [&](const StoredValue& v) {
         if (v.type == REG_DWORD) WriteRaw(v, REG_DWORD, shortBytes, sizeof(shortBytes));
       }},
      {"huge string", [&](const StoredValue& v) { WriteRaw(v, REG_SZ, huge.c_str(), DWORD(huge.size())); }},
      {"missing keys",
       [&](const StoredValue& v) {
         if (v.key != root) RegDeleteKeyA(HKEY_CURRENT_USER, v.key.c_str());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const StoredValue& v : values) c.spoil(v);
    plt::SetDword("Settings", "EnableQuickConfig", 0);
    {
      plt::Plurana pl("", false, [] {
        plt::AnswerBox("Plurana - Debug Logging", "OK", 0);  // a level that passes for a high one
        plt::AnswerBox("Plurana - Start Menu Folder", "&No", 0);  // the folder is asked for, not assumed
      });
      ASSERT_TRUE(pl.Started()) << ProgramState();
      EXPECT_TRUE(Switch(2));
      EXPECT_TRUE(Switch(1));
      ASSERT_TRUE(pl.Close(20000));
    }
    std::vector<StoredValue> rewritten;
    CollectValues(HKEY_CURRENT_USER, root, &rewritten);
    for (const StoredValue& v : values) {
      auto it = std::find_if(rewritten.begin(), rewritten.end(),
                             [&](const StoredValue& r) { return r.key == v.key && r.name == v.name; });
      if (it == rewritten.end()) continue;  // values written only when they are set
      // The start-menu record (StartMenuFolder, StartMenuFolderRelative) is the user's answer to a
      // question when it is unusable, not a default (AutoStartupTest).
      if (v.name.rfind("StartMenuFolder", 0) == 0) continue;
      EXPECT_EQ(it->type, v.type) << v.key << "\\" << v.name;
    }
    DWORD count = 0;
    EXPECT_TRUE(plt::GetDword("Settings", "DeskCount", &count) && count >= 2 && count <= 9) << count;
  }
  EXPECT_EQ(ExceptionsLogged(), 0u);
}

// A window whose process stops pumping while it should be shown, and a process that ends in the
// middle of a switch.
TEST_F(Reliability, HungAndDyingApplicationsLoseNothing) {
  plt::SetDword("Settings", "WindowTimeout", 2);
  Population population;
  auto pl = std::make_unique<plt::Plurana>();
  ASSERT_TRUE(pl->Started());
  ASSERT_NO_FATAL_FAILURE(population.Spread(3, 2));
  ASSERT_TRUE(Switch(1));

  e2e::TestApp hung;
  HWND stuck = hung.Create("window title=\"Hangs while shown\"");
  ASSERT_TRUE(stuck);
  population.windows.push_back(stuck);
  ASSERT_EQ(e2e::Ask(pl->Window(), PL_WM_MOVE_WINDOW, WPARAM(stuck), 1), PL_REPLY_DONE);
  ASSERT_TRUE(plt::WaitUntil([&] { return !IsWindowVisible(stuck); }));
  ASSERT_TRUE(hung.Command("hang 8000"));
  RequestSwitch(2);
  ASSERT_TRUE(plt::AnswerBox("Plurana - Failed to show windows", "&No", 20000));
  ASSERT_TRUE(e2e::WaitCurrent(2));

  e2e::TestApp dying;
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(dying.Create("window title=Doomed x=" + std::to_string(10 * i)));
  plt::SetDword("Settings", "CurrentDesktop", 99);
  RequestSwitch(3);
  ASSERT_TRUE(dying.Command("exit 0 after=5"));
  ASSERT_TRUE(e2e::WaitCurrent(3));
  ASSERT_TRUE(dying.Proc().WaitExit(10000));
  ASSERT_TRUE(Switch(2));
  ASSERT_TRUE(Switch(1));
  EXPECT_TRUE(pl->Proc().Running());
  // The hung one answers again after its pause; the orderly end shows it with all the others.
  ASSERT_TRUE(hung.Command("ping"));
  CloseAndCount(pl, population);
  EXPECT_EQ(ExceptionsLogged(), 0u);
}

}  // namespace

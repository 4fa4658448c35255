// Wall time of a desktop switch, from the request until every window of the leaving desktop is
// hidden, every window of the entering desktop is shown and pl.exe answers again (ready for the
// next request), with 10, 50 and 200 windows on each of two desktops, each desktop's windows
// spread over five test-application processes. Both configurations are measured: the default
// settings (the progress dialog shows at every switch) and the dialog only on errors
// (EnableSwitchProgBar 0). The floor, measured in the same run, is the same windows hidden and
// shown by a bare loop of ShowWindowAsync calls polled until done; beside it the ordered floor, the
// same loop showing the windows one after another in their stacking order.
// Then pl.exe idling with 50 windows on each of two desktops: its processor time and resident
// memory beside a bare Wine GUI process (a test application with no window of its own).
// A last line does the same switches for 50 windows with 50 desktop icons (half of them on each
// desktop) and with the icons off, dialog only on errors, against the same floor.
// Prints one line per figure. Environment: PL_BENCH_SIZES ("10 50 200"), PL_BENCH_RUNS (11),
// PL_BENCH_IDLE_SECONDS (10), PL_BENCH_DEBUGLEVEL (pl.exe's DebugLevel; default none),
// PL_BENCH_DIALOG ("on" or "off" measures that configuration alone), PL_BENCH_ICONS ("off" leaves
// out the line with the icons).
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>
#include "FakeShell.h"
#include "TestApp.h"
#include "TestSupport.h"
#include "plWire.h"

namespace {

constexpr int kProcessesPerDesktop = 5;
constexpr int kIcons = 50;
constexpr int kIconWindows = 50;
constexpr char kBareArgument[] = "ping";

int EnvInt(const char* name, int fallback) {
  const char* v = getenv(name);
  return v && atoi(v) > 0 ? atoi(v) : fallback;
}

std::vector<int> Sizes() {
  std::vector<int> sizes;
  std::istringstream in(getenv("PL_BENCH_SIZES") ? getenv("PL_BENCH_SIZES") : "10 50 200");
  for (int n; in >> n;)
    if (n > 0) sizes.push_back(n);
  return sizes;
}

double Now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return double(c.QuadPart) * 1000.0 / double(f.QuadPart);
}

bool AllVisible(const std::vector<HWND>& ws, bool visible) {
  for (HWND w : ws)
    if (bool(IsWindowVisible(w)) != visible) return false;
  return true;
}

// Questions pl.exe asks when windows take longer than its time limits; the benchmark answers
// "Yes" (go on trying) as a patient user would, and counts them.
int g_questions = 0;

void AnswerQuestions() {
  for (const char* caption : {"Plurana - Failed to hide windows", "Plurana - Failed to show windows"})
    if (HWND box = FindWindowA(nullptr, caption))
      if (plt::ClickButton(box, "&Yes")) ++g_questions;
}

// Polls until the leaving windows are hidden and the entering ones shown; false after 120 s.
// Every look at another process's window is a request to the Wine server, which the switch
// itself needs: each poll looks only at the first window not yet seen in its state, and a last
// pass checks them all.
bool WaitSwitched(const std::vector<HWND>& leaving, const std::vector<HWND>& entering) {
  double start = Now();
  size_t hidden = 0, shown = 0;
  for (;;) {
    while (hidden < leaving.size() && !IsWindowVisible(leaving[hidden])) ++hidden;
    while (shown < entering.size() && IsWindowVisible(entering[shown])) ++shown;
    if (hidden == leaving.size() && shown == entering.size()) {
      if (AllVisible(leaving, false) && AllVisible(entering, true)) return true;
      hidden = shown = 0;
    }
    if (Now() - start > 120000) return false;
    AnswerQuestions();
    Sleep(1);
  }
}

// True when the windows of `bottomFirst` stand in that order in the stack.
bool InStackingOrder(const std::vector<HWND>& bottomFirst) {
  size_t left = bottomFirst.size();
  for (HWND w = GetTopWindow(nullptr); w && left; w = GetWindow(w, GW_HWNDNEXT))
    if (w == bottomFirst[left - 1]) --left;
  return left == 0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct App {
  plt::Process proc;
  HWND control = nullptr;
};

// Wine's processes are Linux processes, and Wine does not report another process's processor time:
// both figures come from Linux's /proc (drive Z: is the Linux root), for the process whose command
// line is exactly `commandLine` (program path and arguments, as the process was started).
struct Usage {
  double cpuMs = 0;          // on a processor, all threads
  double residentMB = 0;     // VmRSS
  double anonymousMB = 0;    // RssAnon: the part no other process shares
};

std::string ReadLinuxFile(const std::string& path) {
  std::string text;
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(f, buffer, sizeof(buffer), &got, nullptr) && got) text.append(buffer, got);
  CloseHandle(f);
  return text;
}

std::vector<std::string> LinuxEntries(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (fd.cFileName[0] >= '0' && fd.cFileName[0] <= '9') names.push_back(fd.cFileName);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return names;
}

std::string LinuxProcessOf(const std::string& commandLine) {
  for (const std::string& pid : LinuxEntries("Z:\\proc")) {
    std::string cmd = ReadLinuxFile("Z:\\proc\\" + pid + "\\cmdline");
    for (char& c : cmd)
      if (c == 0) c = ' ';
    while (!cmd.empty() && cmd.back() == ' ') cmd.pop_back();
    if (!lstrcmpiA(cmd.c_str(), commandLine.c_str())) return "Z:\\proc\\" + pid;
  }
  return "";
}

double StatusField(const std::string& status, const char* name) {
  size_t at = status.find(name);
  return at == std::string::npos ? 0 : atof(status.c_str() + at + strlen(name)) / 1024.0;
}

Usage UsageOf(const std::string& proc) {
  Usage u;
  if (proc.empty()) return u;
  for (const std::string& task : LinuxEntries(proc + "\\task"))
    u.cpuMs += atof(ReadLinuxFile(proc + "\\task\\" + task + "\\schedstat").c_str()) / 1e6;
  std::string status = ReadLinuxFile(proc + "\\status");
  u.residentMB = StatusField(status, "VmRSS:");
  u.anonymousMB = StatusField(status, "RssAnon:");
  return u;
}

class Bench {
 public:
  bool Start() {
    if (!plfx::FakeShellProgman()) {
      shell_.Start("\"" + plt::BinPath(PLFS_EXE) + "\"", false);
      plt::WaitUntil([] { return plfx::FakeShellProgman() != nullptr; }, 10000);
    }
    std::vector<App*> all{&bare_};
    for (App& app : apps_) all.push_back(&app);
    for (App* app : all) {
      // The bare process is told apart in /proc by its argument (a command that does nothing).
      app->proc.Start("\"" + plt::BinPath(PLTA_EXE) + "\"" + (app == &bare_ ? std::string(" ") + kBareArgument : ""), false);
      if (!plt::WaitUntil([&] { return (app->control = plfx::TestAppControl(app->proc.Pid())) != nullptr; }, 20000))
        return false;
    }
    return true;
  }

  // One size: both configurations, then the floor. False when something did not work.
  bool RunSize(int size, int runs, bool measureIdle) {
    double floor = 0, orderedFloor = 0;
    std::vector<double> medians, obeyed;
    std::vector<int> inOrder;
    const char* only = getenv("PL_BENCH_DIALOG");  // "on" or "off": that configuration alone
    for (bool dialog : {true, false}) {
      if (only && (dialog ? "on" : "off") != std::string(only)) {
        medians.push_back(0);
        obeyed.push_back(0);
        inOrder.push_back(0);
        continue;
      }
      std::vector<double> times, windowTimes;
      inOrder_ = 0;
      if (!Switches(size, runs, dialog, measureIdle && dialog, &times, &windowTimes)) return false;
      inOrder.push_back(inOrder_);
      medians.push_back(Median(times));
      obeyed.push_back(Median(windowTimes));
      if (!dialog) {
        floor = Floor(runs);
        orderedFloor = Floor(runs, true);
      }
      CloseWindows();
    }
    if (orderedFloor > 0)
      std::printf("switch %3d windows per desktop: ordered floor %6.1f ms (each window shown once the one below it "
                  "is on show), %.2fx the floor\n", size, orderedFloor, floor > 0 ? orderedFloor / floor : 0);
    for (int i = 0; i < 2; ++i)
      std::printf("switch %3d windows per desktop, progress dialog %-3s: median %7.1f ms (windows obeyed %7.1f ms), "
                  "floor %6.1f ms, ratio %.2f, %d of %d in stacking order\n",
                  size, i == 0 ? "on" : "off", medians[i], obeyed[i], floor, floor > 0 ? medians[i] / floor : 0,
                  inOrder[i], runs);
    if (g_questions)
      std::printf("switch %3d windows per desktop: %d time-limit questions answered \"Yes\"\n", size, g_questions);
    g_questions = 0;
    std::fflush(stdout);
    return true;
  }

  // 50 windows with the desktop icons on and off (dialog only on errors), then the floor.
  bool RunIcons(int runs) {
    StartIconShell();
    double medians[2] = {0, 0};
    double floor = 0;
    for (bool icons : {true, false}) {
      std::vector<double> times, windowTimes;
      if (!Switches(kIconWindows, runs, false, false, &times, &windowTimes, &icons)) return false;
      medians[icons ? 0 : 1] = Median(times);
      if (!icons) floor = Floor(runs);
      CloseWindows();
    }
    std::printf("switch %3d windows + %d icons, progress dialog off: median %7.1f ms (icons off %7.1f ms), "
                "floor %6.1f ms, ratio %.2f\n",
                kIconWindows, kIcons, medians[0], medians[1], floor, floor > 0 ? medians[0] / floor : 0);
    std::fflush(stdout);
    return true;
  }

 private:
  // A fake shell with kIcons items on a grid in place of the plain one.
  void StartIconShell() {
    if (HWND progman = plfx::FakeShellProgman()) {
      PostMessageA(progman, WM_CLOSE, 0, 0);
      plt::WaitUntil([] { return plfx::FakeShellProgman() == nullptr; }, 10000);
    }
    std::string items;
    for (int i = 0; i < kIcons; ++i)
      items += (i ? "," : "") + std::string("Icon") + std::to_string(i) + "@" + std::to_string(20 + i % 10 * 90) + ":" +
               std::to_string(20 + i / 10 * 90);
    shell_.Start("\"" + plt::BinPath(PLFS_EXE) + "\" --items \"" + items + "\"", false);
    plt::WaitUntil([] { return plfx::FakeShellItems().size() == size_t(kIcons); }, 10000);
  }

  // The second half of the icons moves to desktop 2 the way the context-menu handler asks for it.
  static bool MoveHalfOfTheIcons(HWND main) {
    for (int i = kIcons / 2; i < kIcons; ++i)
      SetPropA(main, ("Icon" + std::to_string(i)).c_str(), HANDLE(UINT_PTR(PL_ICON_NAME_PROP_BASE + i - kIcons / 2)));
    SetPropA(main, PL_PROP_PLC_NUMBER_OF_ICONS, HANDLE(UINT_PTR(kIcons - kIcons / 2)));
    PostMessageA(main, PL_WM_EXTERNAL, EXT_MOVE_ICON, 1);
    return plt::WaitUntil([] { return plfx::FakeShellItem("Icon" + std::to_string(kIcons - 1)).x == 4096; }, 20000);
  }

  // Starts pl.exe with the settings of the configuration, fills two desktops with `size`
  // windows each and times `runs` switches between them.
  // times: until pl.exe answers again; windowTimes: until the windows have obeyed.
  // icons: desktop icons on, half of the shell's items moved to desktop 2 (off with false).
  bool Switches(int size, int runs, bool dialog, bool measureIdle, std::vector<double>* times,
                std::vector<double>* windowTimes, const bool* icons = nullptr) {
    plt::ResetStoredState();
    if (!dialog) plt::SetDword("Settings", "EnableSwitchProgBar", 0);
    if (icons) plt::SetDword("Settings", "EnableDesktopIcons", *icons ? 1 : 0);
    if (const char* level = getenv("PL_BENCH_DEBUGLEVEL")) plt::SetDword("Settings", "DebugLevel", DWORD(atoi(level)));
    plt::Plurana pl;
    if (!pl.Started()) {
      std::printf("switch: pl.exe did not start\n");
      return false;
    }
    HWND main = pl.Window();
    if (icons && *icons && !MoveHalfOfTheIcons(main)) {
      std::printf("switch: pl.exe did not move the icons\n");
      return false;
    }
    auto request = [&](int desktop) { PostMessageA(main, PL_WM_EXTERNAL, EXT_HOTKEY, desktop); };
    auto answered = [&] {
      DWORD_PTR r;
      return SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 120000, &r) != 0;
    };
    for (int d = 0; d < 2; ++d) {
      if (d == 1) {
        request(2);
        WaitSwitched(desk_[0], {});
        answered();
        plt::Pump(100);
      }
      for (int i = 0; i < size; ++i) {
        char description[128];
        std::snprintf(description, sizeof(description), "window title=Bench%d-%d x=%d y=%d w=200 h=120 show=noactivate",
                      d, i, 20 + (i * 7) % 900, 20 + (i * 11) % 700);
        HWND control = apps_[d * kProcessesPerDesktop + i % kProcessesPerDesktop].control;
        desk_[d].push_back(plfx::TestAppCreate(control, description));
      }
    }
    plt::Pump(300);
    answered();
    for (int run = 0; run < runs; ++run) {
      int to = run % 2 == 0 ? 1 : 2;  // desktop 2 is current at the start
      const auto& entering = desk_[to - 1];
      const auto& leaving = desk_[2 - to];
      double t0 = Now();
      request(to);
      bool obeyed = WaitSwitched(leaving, entering);
      windowTimes->push_back(Now() - t0);
      if (!obeyed || !answered()) {
        std::printf("switch: %d windows: timed out\n", size);
        return false;
      }
      times->push_back(Now() - t0);
      inOrder_ += InStackingOrder(entering);  // pl.exe has answered: its switch is over
      plt::Pump(50);
    }
    if (measureIdle) Idle();
    return true;
  }

  // pl.exe and a bare GUI process (a test application without windows) side by side while
  // nothing happens.
  void Idle() {
    std::string pl = LinuxProcessOf(plt::BinPath("pl.exe"));
    std::string bare = LinuxProcessOf(plt::BinPath(PLTA_EXE) + " " + kBareArgument);
    if (pl.empty() || bare.empty()) {
      std::printf("idle: the processes were not found in /proc\n");
      return;
    }
    plt::Pump(2000);
    int seconds = EnvInt("PL_BENCH_IDLE_SECONDS", 10);
    Usage pl0 = UsageOf(pl), bare0 = UsageOf(bare);
    double t0 = Now();
    plt::Pump(DWORD(seconds) * 1000);
    double wall = Now() - t0;
    Usage pl1 = UsageOf(pl), bare1 = UsageOf(bare);
    std::printf("idle %d s, %d windows on each of two desktops: pl.exe %.3f%% of a core, bare GUI process %.3f%%\n",
                seconds, int(desk_[0].size()), 100.0 * (pl1.cpuMs - pl0.cpuMs) / wall,
                100.0 * (bare1.cpuMs - bare0.cpuMs) / wall);
    std::printf("resident memory: pl.exe %.2f MB (%.2f MB its own), bare GUI process %.2f MB (%.2f MB its own), "
                "difference %.2f MB (%.2f MB own)\n",
                pl1.residentMB, pl1.anonymousMB, bare1.residentMB, bare1.anonymousMB,
                pl1.residentMB - bare1.residentMB, pl1.anonymousMB - bare1.anonymousMB);
    std::fflush(stdout);
  }

  // The same windows hidden and shown by a bare loop (pl.exe has exited and shown them all).
  // ordered: the entering windows are shown one after another, bottom first, each sent once the
  // one below it is on show, as a show in stacking order must be under Wine, where every show
  // puts its window on top; the switches that ended in stacking order are printed.
  double Floor(int runs, bool ordered = false) {
    std::vector<double> floors;
    int inOrder = 0;
    plt::Pump(200);
    for (HWND w : desk_[1]) ShowWindowAsync(w, SW_HIDE);
    for (HWND w : desk_[0]) ShowWindowAsync(w, SW_SHOWNA);
    WaitSwitched(desk_[1], desk_[0]);
    for (int run = 0; run < runs; ++run) {
      int to = run % 2 == 0 ? 2 : 1;
      const auto& entering = desk_[to - 1];
      const auto& leaving = desk_[2 - to];
      double t0 = Now();
      for (HWND w : leaving) ShowWindowAsync(w, SW_HIDE);
      for (HWND w : entering) {
        ShowWindowAsync(w, ordered ? SW_SHOWNA : SW_SHOW);
        while (ordered && !IsWindowVisible(w) && Now() - t0 < 60000) Sleep(1);
      }
      WaitSwitched(leaving, entering);
      floors.push_back(Now() - t0);
      inOrder += InStackingOrder(entering);
      plt::Pump(50);
    }
    if (ordered) std::printf("ordered floor: %d of %d switches ended in stacking order\n", inOrder, runs);
    return Median(floors);
  }

  void CloseWindows() {
    for (auto& list : desk_) {
      for (HWND w : list)
        if (IsWindow(w)) PostMessageA(w, WM_CLOSE, 0, 0);
      list.clear();
    }
    plt::Pump(300);
  }

  static constexpr int kProcesses = 2 * kProcessesPerDesktop;
  plt::Process shell_;
  App apps_[kProcesses];
  App bare_;
  std::vector<HWND> desk_[2];
  int inOrder_ = 0;  // switches of pl.exe that ended with the entering windows in stacking order
};

}  // namespace

int main() {
  Bench bench;
  if (!bench.Start()) {
    std::printf("switch: the test applications did not start\n");
    return 1;
  }
  int runs = EnvInt("PL_BENCH_RUNS", 11);
  for (int size : Sizes())
    if (!bench.RunSize(size, runs, size == 50)) return 1;
  const char* icons = getenv("PL_BENCH_ICONS");
  if (icons && std::string(icons) == "off") return 0;
  return bench.RunIcons(runs) ? 0 : 1;
}

/*
 * Helpers the test programs share: finding files beside the test executable, pumping this thread's
 * messages while waiting, starting processes and capturing their output, reading and writing
 * values under the program's registry root, and finding and driving windows. Plurana ties these
 * together: PrepareStart writes settings, Process starts pl.exe, and WaitStarted polls through
 * WaitUntil until the main window publishes its properties; destruction posts WM_CLOSE and kills
 * the process if it does not exit in time. WaitUntil and Pump underlie every wait, so windows
 * owned by the test thread keep answering meanwhile. A global test environment ends left-over main
 * programs before the first test runs.
 */
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <tlhelp32.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "plWire.h"
#include <shlobj.h>
#include <shlwapi.h>
#include <vector>

// Vista and later; the headers hide it at our _WIN32_WINNT, advapi32 (and Wine) have it.
extern "C" LSTATUS WINAPI RegDeleteTreeA(HKEY key, LPCSTR subKey);

namespace plt {

// The executable's own path cut at its last backslash; without one, find_last_of gives npos and
// substr returns the whole path.
std::string BinDir() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path);
  return s.substr(0, s.find_last_of('\\'));
}

std::string BinPath(const std::string& file) { return BinDir() + "\\" + file; }

// Drains the queue and sleeps 5 ms at least once, even for ms 0; the unsigned subtraction stays
// right when GetTickCount wraps.
void Pump(DWORD ms) {
  DWORD start = GetTickCount();
  do {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(5);
  } while (GetTickCount() - start < ms);
}

// The condition is checked once more at the deadline, so with timeoutMs 0 it is still evaluated
// twice before giving up; between checks the queue is pumped for about 5 ms.
bool WaitUntil(const std::function<bool()>& cond, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    if (cond()) return true;
    if (GetTickCount() - start >= timeoutMs) return cond();
    Pump(5);
  }
}

// Kill first ends and releases any process this object still holds. The command line is copied
// into a zero-terminated writable buffer because CreateProcess takes a non-const one; handles are
// not inherited.
bool Process::Start(const std::string& commandLine, bool waitIdle) {
  Kill();
  STARTUPINFOA si{};
  si.cb = sizeof(si);
  std::vector<char> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back(0);
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_)) {
    // Clearing pi_ on failure lets Running, WaitExit and Kill treat the object as holding no
    // process.
    pi_ = {};
    return false;
  }
  // Waits at most 5 s for the new process to become idle for input; a console program returns at
  // once.
  if (waitIdle) WaitForInputIdle(pi_.hProcess, 5000);
  return true;
}

// True only while a handle is held and it is not yet signaled.
bool Process::Running() const {
  return pi_.hProcess && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT;
}

// No process counts as already exited; on a timeout false is returned and exitCode is left
// untouched.
bool Process::WaitExit(DWORD timeoutMs, DWORD* exitCode) {
  if (!pi_.hProcess) return true;
  if (WaitForSingleObject(pi_.hProcess, timeoutMs) != WAIT_OBJECT_0) return false;
  if (exitCode) GetExitCodeProcess(pi_.hProcess, exitCode);
  return true;
}

void Process::Kill() {
  if (!pi_.hProcess) return;
  if (Running()) {
    // Exit code 99 marks a forced end; the wait gives the process time to go before its handles
    // are closed.
    TerminateProcess(pi_.hProcess, 99);
    WaitForSingleObject(pi_.hProcess, 5000);
  }
  CloseHandle(pi_.hProcess);
  CloseHandle(pi_.hThread);
  pi_ = {};
}

// Returns the child's exit code, or -1 when the pipe or process cannot be created; stdout and
// stderr go into the same pipe, and a child killed at the limit reports 99.
int RunAndCapture(const std::string& commandLine, std::string* output, DWORD timeoutMs) {
  SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return -1;
  // Only the write end is inherited, so the child does not hold a copy of the read end.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  std::vector<char> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back(0);
  BOOL ok = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  // Closing our copy of the write end leaves the child and its descendants as the only writers, so
  // PeekNamedPipe fails once they have all closed it.
  CloseHandle(writeEnd);
  if (!ok) {
    CloseHandle(readEnd);
    return -1;
  }
  // Reads only what is there, so that a child that hangs (or a grandchild that keeps the pipe
  // open) cannot hold the caller past the limit.
  std::string out;
  char buf[4096];
  const DWORD start = GetTickCount();
  // Available data is always read first; only an empty pipe leads to a 10 ms wait for exit, and
  // after exit one more pass drains what is left.
  for (bool exited = false;;) {
    DWORD available = 0, n = 0;
    if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr)) break;  // writer closed
    if (available > 0) {
      if (!ReadFile(readEnd, buf, std::min<DWORD>(available, sizeof(buf)), &n, nullptr) || n == 0) break;
      out.append(buf, n);
      continue;
    }
    if (exited) break;  // what it wrote before it ended has been read
    exited = WaitForSingleObject(pi.hProcess, 10) == WAIT_OBJECT_0;
    if (!exited && GetTickCount() - start >= timeoutMs) {
      TerminateProcess(pi.hProcess, 99);
      WaitForSingleObject(pi.hProcess, 5000);
      break;
    }
  }
  CloseHandle(readEnd);
  DWORD code = DWORD(-1);
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  if (output) *output = out;
  return int(code);
}

// Creates the key when missing, under HKEY_CURRENT_USER at the program's root; a null or empty
// subkey names the root itself. On failure key stays null and callers pass it on unchecked.
static HKEY OpenKey(const char* subkey) {
  std::string path = PL_REG_ROOT;
  if (subkey && *subkey) path += std::string("\\") + subkey;
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  return key;
}

// The "." and ".." entries are skipped; a missing or unreadable folder visits nothing.
void ForEachEntry(const std::string& folder, const std::function<void(const WIN32_FIND_DATAA&)>& visit) {
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0) visit(found);
  } while (FindNextFileA(find, &found));
  FindClose(find);
}

// Depth-first: contents are removed before the folder itself, which RemoveDirectoryA needs to be
// empty.
void RemoveTree(const std::string& folder) {
  ForEachEntry(folder, [&](const WIN32_FIND_DATAA& found) {
    std::string path = folder + "\\" + found.cFileName;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      RemoveTree(path);
    else
      DeleteFileA(path.c_str());
  });
  RemoveDirectoryA(folder.c_str());
}

void ResetStoredState() {
  // Removes the program's whole registry root with all its subkeys.
  SHDeleteKeyA(HKEY_CURRENT_USER, PL_REG_ROOT);
  // Shortcuts a stopped run left in the default AutoStartup trees would start programs at every
  // later start of pl.exe.
  for (int programs : {CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS}) {
    char path[MAX_PATH] = {};
    // Both the per-user and the all-users program folders are cleared.
    if (SHGetSpecialFolderPathA(nullptr, path, programs, FALSE)) RemoveTree(std::string(path) + "\\Plurana\\AutoStartup");
  }
}

void SetDword(const char* subkey, const char* name, DWORD value) {
  HKEY key = OpenKey(subkey);
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(key);
}

// The type is not checked; size is the size of a DWORD, so a larger stored value makes the query
// fail and false is returned.
bool GetDword(const char* subkey, const char* name, DWORD* value) {
  HKEY key = OpenKey(subkey);
  DWORD size = sizeof(*value), type = 0;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

void SetString(const char* subkey, const char* name, const std::string& value) {
  HKEY key = OpenKey(subkey);
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
  RegCloseKey(key);
}

bool GetString(const char* subkey, const char* name, std::string* value) {
  HKEY key = OpenKey(subkey);
  char buf[4096] = {};
  // One byte is kept back so the buffer stays zero-terminated; strnlen stops at the stored
  // terminator, so it is not part of the result. Values longer than 4095 bytes fail.
  DWORD size = sizeof(buf) - 1, type = 0;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return false;
  *value = std::string(buf, strnlen(buf, size));
  return true;
}

bool ValueExists(const char* subkey, const char* name) {
  HKEY key = OpenKey(subkey);
  LONG rc = RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

std::string ReadFileText(const char* path) {
  // FILE_SHARE_WRITE lets a file still open for writing by another process be read; a missing file
  // yields an empty string.
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return {};
  std::string out;
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(f, buf, sizeof(buf), &n, nullptr) && n > 0) out.append(buf, n);
  CloseHandle(f);
  return out;
}

HWND FindPluranaWindow() { return FindWindowA(nullptr, PL_MAIN_WINDOW_TITLE); }

namespace {
struct TitleQuery {
  const char* title;
  DWORD pid;
  bool visible;
  HWND found;
};

BOOL CALLBACK MatchTitle(HWND w, LPARAM p) {
  auto* q = reinterpret_cast<TitleQuery*>(p);
  char text[512] = {};
  GetWindowTextA(w, text, sizeof(text));
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  // Exact, case-sensitive title match; pid 0 accepts any process, and visible false accepts hidden
  // windows too.
  if ((!q->visible || IsWindowVisible(w)) && strcmp(text, q->title) == 0 && (!q->pid || owner == q->pid)) {
    q->found = w;
    return FALSE;
  }
  return TRUE;
}
}  // namespace

HWND FindTopWindow(const char* title, DWORD pid, bool visible) {
  TitleQuery q{title, pid, visible, nullptr};
  EnumWindows(&MatchTitle, reinterpret_cast<LPARAM>(&q));
  return q.found;
}

// Walks the top-level windows from the topmost down and keeps those in ws, so the result lists
// them top first; windows that are not top-level never appear.
std::vector<HWND> StackOf(const std::vector<HWND>& ws) {
  std::vector<HWND> stack;
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
    if (std::find(ws.begin(), ws.end(), w) != ws.end()) stack.push_back(w);
  return stack;
}

// Only direct children of the dialog are searched. Posting BM_CLICK keeps the caller from waiting
// on the dialog's own message loop.
bool ClickButton(HWND dialog, const char* text) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char t[256] = {};
    GetWindowTextA(c, t, sizeof(t));
    if (strcmp(t, text) == 0) {
      PostMessageA(c, BM_CLICK, 0, 0);
      return true;
    }
  }
  return false;
}

bool AnswerBox(const char* title, const char* button, DWORD timeoutMs) {
  HWND box = nullptr;
  if (!WaitUntil([&] { return (box = FindTopWindow(title)) != nullptr; }, timeoutMs)) return false;
  // The box may show before its buttons exist, so clicking is retried for up to 2 s.
  return WaitUntil([&] { return ClickButton(box, button); }, 2000);
}

// A trailing CR is stripped from each line, and a last line without newline is kept. Example:
// "a\r\nb" gives {"a", "b"}; "a\n\n" gives {"a", ""}.
std::vector<std::string> ReadLines(const char* path) {
  std::vector<std::string> lines;
  std::string text = ReadFileText(path), line;
  for (char c : text) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Both default to false, so PrepareStart turns off the warnings and marks earlier exception logs
// as already reported.
bool Plurana::reportEarlierFailures = false;
bool Plurana::showSwitchWarnings = false;

void PrepareStart(bool quickConfig) {
  SetDword("Settings", "EnableQuickConfig", quickConfig ? 1 : 0);
  if (!Plurana::showSwitchWarnings) {
    SetDword("Settings\\Warnings", "ShowIEReuseWarning", 0);
    SetDword("Settings\\Warnings", "ShowExplorerSeparateProcessWarning", 0);
  }
  if (!Plurana::reportEarlierFailures) {
    // The last report "was" at the end of time: no exception log is newer.
    FILETIME never{0xFFFFFFFF, 0x7FFFFFFF};
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, PL_REG_SETTINGS, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExA(key, "LastExceptionReport", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&never), sizeof(never));
    RegCloseKey(key);
  }
}

// Returns null when the limit passes or the process ends before its main window has the property.
HWND WaitStarted(const Process& proc, DWORD timeoutMs, const std::function<void()>& duringStart) {
  HWND window = nullptr;
  WaitUntil([&] {
    if (duringStart) duringStart();
    // Start-up is over when the window publishes its properties (the last step of its creation).
    HWND w = FindTopWindow(PL_MAIN_WINDOW_TITLE, proc.Pid(), false);
    if (w && GetPropA(w, PL_PROP_NUMBER_OF_DESKTOPS)) window = w;
    return window != nullptr || !proc.Running();
  }, timeoutMs);
  return window;
}

Plurana::Plurana(const std::string& args, bool quickConfig, const std::function<void()>& duringStart) {
  PrepareStart(quickConfig);
  std::string cmd = "\"" + BinPath("pl.exe") + "\"";
  if (!args.empty()) cmd += " " + args;
  // If the process cannot start, window_ stays null and Close has nothing to post to.
  if (!proc_.Start(cmd, false)) return;
  window_ = WaitStarted(proc_, 15000, duringStart);
}

// A process that is not running counts as closed; without a window the call only waits for it to
// exit.
bool Plurana::Close(DWORD timeoutMs) {
  if (!proc_.Running()) return true;
  if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
  return proc_.WaitExit(timeoutMs);
}

Plurana::~Plurana() {
  // Close waits 10 s; Kill then forces the end and releases the handles.
  if (!Close(10000)) proc_.Kill();
}

namespace {
// Test programs run one at a time (they share one Wine session), so a pl.exe or a stand-in for
// it that is running when a test program starts was left by an earlier one that was stopped:
// ctest ends a test program that runs out of time, not the processes it started. Left alone it
// would answer this program's requests in place of the one the tests start, and every later
// program would fail for the first one's sake.
const char* const kMainProgramNames[] = {"pl.exe", "fakeplmain.exe"};

// Matches executable names without regard to case and leaves out this test process.
std::vector<DWORD> MainProgramsRunning() {
  std::vector<DWORD> pids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return pids;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    for (const char* name : kMainProgramNames)
      if (lstrcmpiA(entry.szExeFile, name) == 0 && entry.th32ProcessID != GetCurrentProcessId())
        pids.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return pids;
}

// Closes it as a user would (its hidden windows are shown again), ends it when that fails.
void EndLeftOver(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
  // A process that cannot be opened, for example one that already ended, is left alone.
  if (!process) return;
  if (HWND main = FindTopWindow(PL_MAIN_WINDOW_TITLE, pid, false)) PostMessageA(main, WM_CLOSE, 0, 0);
  // Up to 60 s for a normal close before it is ended with code 99.
  bool closed = WaitForSingleObject(process, 60000) == WAIT_OBJECT_0;
  if (!closed) {
    TerminateProcess(process, 99);
    WaitForSingleObject(process, 5000);
  }
  fprintf(stderr, "A main program (process %lu) left running by an earlier test program was %s.\n",
          static_cast<unsigned long>(pid), closed ? "closed" : "ended");
  CloseHandle(process);
}

class LeftOverProgramsEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    for (DWORD pid : MainProgramsRunning()) EndLeftOver(pid);
  }
};

// googletest takes ownership of the environment and runs its SetUp before the first test.
[[maybe_unused]] testing::Environment* const leftOverPrograms = testing::AddGlobalTestEnvironment(new LeftOverProgramsEnvironment);
}  // namespace

}  // namespace plt

// Helpers shared by the tests: processes that end with the test, bounded polling, the registry
// of the Plurana key, and a running pl.exe.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

namespace plt {

std::string BinDir();                            // folder of the running test executable
std::string BinPath(const std::string& file);    // BinDir() + "\\" + file

// Polls cond every few milliseconds (pumping this thread's messages) until it holds or the
// limit passes. Returns the last result of cond.
bool WaitUntil(const std::function<bool()>& cond, DWORD timeoutMs = 5000);
void Pump(DWORD ms);  // pumps messages for about ms milliseconds

// A child process that is ended when the object goes away (also on a failed assertion).
class Process {
 public:
  Process() = default;
  explicit Process(const std::string& commandLine, bool waitIdle = true) { Start(commandLine, waitIdle); }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() { Kill(); }
  bool Start(const std::string& commandLine, bool waitIdle = true);
  bool Running() const;
  bool WaitExit(DWORD timeoutMs, DWORD* exitCode = nullptr);
  void Kill();
  DWORD Pid() const { return pi_.dwProcessId; }
  HANDLE Handle() const { return pi_.hProcess; }

 private:
  PROCESS_INFORMATION pi_{};
};

// Runs a command and returns its exit code (or -1), capturing its standard output. A command
// still running after timeoutMs is terminated (exit code 99) with what it wrote so far.
int RunAndCapture(const std::string& commandLine, std::string* output, DWORD timeoutMs = 30000);

// Registry under HKCU\Software\Quarrowin\Plurana.
// Deletes the whole Plurana key and the default AutoStartup shortcut trees of the start menu.
void ResetStoredState();
void RemoveTree(const std::string& folder);  // a folder with everything in it
// Calls visit for every entry of folder except "." and "..".
void ForEachEntry(const std::string& folder, const std::function<void(const WIN32_FIND_DATAA&)>& visit);
void SetDword(const char* subkey, const char* name, DWORD value);
bool GetDword(const char* subkey, const char* name, DWORD* value);
void SetString(const char* subkey, const char* name, const std::string& value);
bool GetString(const char* subkey, const char* name, std::string* value);
bool ValueExists(const char* subkey, const char* name);

// Drive C of the prefix as seen from Windows ("c:\\pl.log" etc. are plain paths here).
std::string ReadFileText(const char* path);

// A running pl.exe: EnableQuickConfig is turned off first (unless quickConfig), the program is
// started with args, and the constructor waits for its window. The destructor closes it with
// WM_CLOSE and kills it if it has not ended within a few seconds.
class Plurana {
 public:
  // duringStart runs at every poll while the window is awaited (to answer start-up boxes).
  explicit Plurana(const std::string& args = "", bool quickConfig = false,
                   const std::function<void()>& duringStart = nullptr);
  ~Plurana();
  // By default a start does not report failures recorded in the exception log by earlier tests;
  // set this before constructing to see the report.
  static bool reportEarlierFailures;
  // By default the warnings about the browser's and the shell's settings at the first switch are
  // switched off; set this before constructing to see them.
  static bool showSwitchWarnings;

  HWND Window() const { return window_; }
  bool Started() const { return window_ != nullptr; }
  Process& Proc() { return proc_; }
  bool Close(DWORD timeoutMs = 10000);  // WM_CLOSE and wait for the exit

 private:
  Process proc_;
  HWND window_ = nullptr;
};

// The registry a test start of pl.exe expects (what Plurana's constructor does before starting).
void PrepareStart(bool quickConfig = false);
// Waits until the pl.exe of proc has published its window properties; its window, or null.
HWND WaitStarted(const Process& proc, DWORD timeoutMs = 15000, const std::function<void()>& duringStart = nullptr);

HWND FindPluranaWindow();

// A top-level window with this exact title (of process pid when pid is not 0; visible ones only
// unless visible is false), or null.
HWND FindTopWindow(const char* title, DWORD pid = 0, bool visible = true);
// The windows of ws, top first, as the z-order has them.
std::vector<HWND> StackOf(const std::vector<HWND>& ws);
// Clicks the button of a dialog whose text is `text` (BM_CLICK). False when there is none.
bool ClickButton(HWND dialog, const char* text);
// Waits for a top-level window titled `title` and clicks its button `button`; false on time-out.
bool AnswerBox(const char* title, const char* button, DWORD timeoutMs = 10000);
// Lines of a text file (CR LF or LF).
std::vector<std::string> ReadLines(const char* path);
}  // namespace plt

/*
 * Starts fakeplmain.exe in place of the main program and waits for its titled window, giving it a
 * log file of its own where it records each message it receives as a text line. Received reads
 * that file back as lines, and MoveLine and CopyLine build expected lines in the same format. The
 * destructor closes the process, waits for it, kills it if it is still running and deletes the
 * log. WindowProcessKiller ends the owner of a window in the same way.
 */
#include "MainStandIn.h"
#include "plWire.h"
#include <algorithm>
#include <cstdio>

namespace {

std::string Line(UINT msg, HWND window, int desktop) {
  char line[64];
  // Formats the message offset from WM_USER, the low 32 bits of the handle as 8 hex digits, and
  // the desktop. Handle 0x1A2B with desktop 2 gives "<offset> 00001A2B 2".
  snprintf(line, sizeof(line), "%u %08X %d", msg - WM_USER, unsigned(reinterpret_cast<UINT_PTR>(window)), desktop);
  return line;
}

}  // namespace

HWND FindMainWindowOf(DWORD pid) {
  HWND window = nullptr;
  // Several windows can carry the title at once, so each is checked until one belongs to pid.
  while ((window = FindWindowExA(nullptr, window, nullptr, PL_MAIN_WINDOW_TITLE)) != nullptr) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == pid) return window;
  }
  return nullptr;
}

MainStandIn::MainStandIn(const Options& options) {
  static int instances = 0;
  // The process id plus a per-process counter keeps log names apart across objects and across test
  // processes running at the same time.
  log_ = plt::BinPath("fakeplmain-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++instances) +
                      ".log");
  DeleteFileA(log_.c_str());
  std::string cmd = "\"" + plt::BinPath("fakeplmain.exe") + "\" --log \"" + log_ + "\" --reply " +
                    std::to_string(options.reply);
  if (options.refuseClose) cmd += " --refuse-close";
  if (!options.mutex) cmd += " --no-mutex";
  // When the start fails, window_ stays null and Started() reports false.
  if (!proc_.Start(cmd, false)) return;
  // Stops waiting when the window appears or when the process has already exited.
  plt::WaitUntil([&] {
    window_ = FindMainWindowOf(proc_.Pid());
    return window_ != nullptr || !proc_.Running();
  });
}

MainStandIn::~MainStandIn() {
  if (window_ && proc_.Running()) PostMessageA(window_, WM_CLOSE, 0, 0);
  proc_.WaitExit(2000);
  proc_.Kill();  // when it did not end
  DeleteFileA(log_.c_str());
}

std::vector<std::string> MainStandIn::Received() const {
  std::vector<std::string> lines;
  std::string text = plt::ReadFileText(log_.c_str());
  // Removing CR lets CR LF and LF lines split alike. Text after the last newline is not returned.
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  size_t start = 0, end;
  while ((end = text.find('\n', start)) != std::string::npos) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

void MainStandIn::ClearReceived() const { DeleteFileA(log_.c_str()); }

std::string MainStandIn::MoveLine(HWND window, int desktop) { return Line(PL_WM_MOVE_WINDOW, window, desktop); }
std::string MainStandIn::CopyLine(HWND window, int desktop) { return Line(PL_WM_COPY_WINDOW, window, desktop); }

WindowProcessKiller::~WindowProcessKiller() {
  DWORD pid = 0;
  // Opens the process for terminate and wait, posts WM_CLOSE and allows 2 s. After that it
  // terminates with code 99 and waits up to 5 s more.
  if (!window_ || !GetWindowThreadProcessId(window_, &pid)) return;
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
  if (!process) return;
  PostMessageA(window_, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process, 2000) != WAIT_OBJECT_0) {
    TerminateProcess(process, 99);
    WaitForSingleObject(process, 5000);
  }
  CloseHandle(process);
}

// Stand-in for the main program's message-handler window, for the tools' tests: a hidden
// top-level window with the main program's title, its mutex and its hWindowInstance value. It
// records the move/copy messages and WM_CLOSE it receives as lines of a file, answers the move
// and copy messages with a chosen result, and ends on WM_CLOSE unless told to refuse it.
//   fakeplmain.exe [--log FILE] [--reply N] [--refuse-close] [--no-mutex]
#include "framework/Window.h"
#include "plWire.h"
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Options {
  std::string log;
  LRESULT reply = 0;
  bool refuseClose = false;
  bool mutex = true;
};

class FakeMain : public CWindow {
 public:
  explicit FakeMain(const Options& options) : options_(options) {}

 protected:
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp) override {
    switch (msg) {
      case PL_WM_MOVE_WINDOW:
      case PL_WM_COPY_WINDOW:
        Record("%u %08X %d", msg - WM_USER, unsigned(wp), int(lp));
        return options_.reply;
      case WM_CLOSE:
        Record("CLOSE");
        if (!options_.refuseClose) DestroyWindow(hwnd());
        return 0;
      case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return Default(msg, wp, lp);
  }

 private:
  void Record(const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 2, 3))) {
    if (options_.log.empty()) return;
    char line[128];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (FILE* f = fopen(options_.log.c_str(), "a")) {
      fprintf(f, "%s\n", line);
      fclose(f);
    }
  }

  Options options_;
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--log") && i + 1 < argc)
      options.log = argv[++i];
    else if (!strcmp(argv[i], "--reply") && i + 1 < argc)
      options.reply = atoi(argv[++i]);
    else if (!strcmp(argv[i], "--refuse-close"))
      options.refuseClose = true;
    else if (!strcmp(argv[i], "--no-mutex"))
      options.mutex = false;
  }
  return options;
}

void RecordWindow(HWND window) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, PL_REG_SETTINGS, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  DWORD value = DWORD(reinterpret_cast<UINT_PTR>(window));
  RegSetValueExA(key, PL_REG_HWND, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(key);
}

}  // namespace

int main(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);
  // Held, never released, until the process ends: like the main program's.
  HANDLE mutex = options.mutex ? CreateMutexA(nullptr, TRUE, PL_MUTEX_NAME) : nullptr;
  if (options.mutex && (!mutex || GetLastError() == ERROR_ALREADY_EXISTS)) return 2;
  FakeMain main(options);
  if (!CWindow::RegisterWindowClass("PluranaFakeMain") || !main.Create("PluranaFakeMain", "", WS_OVERLAPPEDWINDOW))
    return 3;
  // Found by its title only once the handle is recorded.
  RecordWindow(main.hwnd());
  SetWindowTextA(main.hwnd(), PL_MAIN_WINDOW_TITLE);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}

// CWindowQuery: asks the hooks library inside another process for the module path or the command
// line of that process (the registered message, answered through the shared section and the
// message completion event), and caches the answers per window, thread and process. UI thread
// only; one request at a time; a missing answer is a logged false, never a wait longer than the
// limit.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "framework/Handles.h"

// The hooks library's side of a request; the default talks to plHooks.dll.
class IHooksChannel {
 public:
  virtual ~IHooksChannel() = default;
  virtual bool Hooking() = 0;
  virtual UINT Message() = 0;            // the registered message "QRW\PL"
  virtual void ClearReply() = 0;         // the reply word of the shared memory block
  virtual void ClearText(UINT request) = 0;
  virtual std::string TakeText(UINT request) = 0;
};

class CHooksChannel : public IHooksChannel {
 public:
  bool Hooking() override;
  UINT Message() override;
  void ClearReply() override;
  void ClearText(UINT request) override;
  std::string TakeText(UINT request) override;
};

class CWindowQuery {
 public:
  // windowTimeout: the WindowTimeout setting (seconds); the wait is 30 ms per second, at least 200.
  CWindowQuery(IHooksChannel& channel, const DWORD& windowTimeout, const int& platform);

  bool GetWindowModule(HWND w, std::string& text);
  bool GetWindowCommandLine(HWND w, std::string& text);
  DWORD WaitLimit() const;

 private:
  struct Entry {
    HWND window;
    DWORD processId;
    DWORD threadId;
    std::string text;
  };
  struct Kind {
    UINT request;
    const char* name;  // "GetWindowModule" / "GetWindowCommandLine"
    std::vector<Entry>* cache;
  };
  bool Query(const Kind& kind, HWND w, std::string& text);
  static bool FindCached(std::vector<Entry>& cache, HWND w, DWORD pid, DWORD tid, std::string& text);

  IHooksChannel& channel_;
  const DWORD& windowTimeout_;
  const int& platform_;
  UniqueHandle event_;
  std::vector<Entry> modules_;
  std::vector<Entry> commandLines_;
};

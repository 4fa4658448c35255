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
  virtual bool Reaches(DWORD pid) = 0;   // the hooks run or can run in that process, which can answer
  virtual UINT Message() = 0;            // the registered message "QRW\PL"
  virtual LONG Answered() = 0;           // the number of the request the last answer was for
  virtual void ClearReply() = 0;         // the reply word of the shared memory block
  virtual void ClearText(UINT request) = 0;
  virtual std::string TakeText(UINT request) = 0;

  // Posts a request that answers through the message completion event (the module, the command
  // line, taking the extension entry out of the system menu, opening the extension menu) to w,
  // numbered, and waits up to limitMs for the answer to it: an answer to an earlier request that
  // was given up (it carries that request's number) is dropped. No request goes to a window whose
  // process the hooks are not loaded in (every 64-bit process, for one): it could never answer.
  enum class Outcome { Answered, NoHooks, Unreachable, NoAnswer };
  Outcome Ask(HWND w, UINT request, DWORD limitMs);
  // The time another process has to answer, from the WindowTimeout setting (seconds): 30 ms per
  // second, at least 200 ms.
  static DWORD AnswerLimit(DWORD windowTimeout) { return windowTimeout * 30 > 200 ? windowTimeout * 30 : 200; }
  static const char* Describe(Outcome outcome);

 private:
  UniqueHandle event_;
};

class CHooksChannel : public IHooksChannel {
 public:
  bool Hooking() override;
  bool Reaches(DWORD pid) override;
  UINT Message() override;
  LONG Answered() override;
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
  std::vector<Entry> modules_;
  std::vector<Entry> commandLines_;
};

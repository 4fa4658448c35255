/*
 * Finds plHooks.dll's shared section by walking the section table of the copy mapped in this
 * process, and uses Toolhelp snapshots to tell which processes have a module loaded.
 * OtherProcessWithModule runs ProcessHasModule on every process but this one and stops at the
 * first match. ProbeValue picks one value out of the "key value" lines a probe prints.
 */
#include "HooksTestSupport.h"
#include <string.h>
#include <tlhelp32.h>
#include <sstream>

namespace plt {

PlhShared* SharedSection(DWORD* characteristics) {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA("plHooks.dll"));
  if (!base) return nullptr;
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    // Section names fill 8 bytes and need not end in a NUL, so the comparison is bounded by
    // IMAGE_SIZEOF_SHORT_NAME.
    if (strncmp(reinterpret_cast<const char*>(section->Name), PLH_SHARED_SECTION, IMAGE_SIZEOF_SHORT_NAME) != 0)
      continue;
    if (characteristics) *characteristics = section->Characteristics;
    // The flags are reported first. Null is returned when the section is smaller than PlhShared,
    // so a caller never gets fields that lie outside it.
    if (section->Misc.VirtualSize < sizeof(PlhShared)) return nullptr;
    return reinterpret_cast<PlhShared*>(base + section->VirtualAddress);
  }
  return nullptr;
}

bool ProcessHasModule(DWORD pid, const char* moduleName) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  MODULEENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  bool found = false;
  // The loop condition checks found, so the walk ends at the first module whose name matches.
  for (BOOL more = Module32First(snapshot, &entry); more && !found; more = Module32Next(snapshot, &entry))
    found = lstrcmpiA(entry.szModule, moduleName) == 0;
  CloseHandle(snapshot);
  return found;
}

DWORD OtherProcessWithModule(const char* moduleName) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  DWORD found = 0;
  for (BOOL more = Process32First(snapshot, &entry); more && !found; more = Process32Next(snapshot, &entry)) {
    // The current process is skipped, so a nonzero result always names some other process.
    if (entry.th32ProcessID != GetCurrentProcessId() && ProcessHasModule(entry.th32ProcessID, moduleName))
      found = entry.th32ProcessID;
  }
  CloseHandle(snapshot);
  return found;
}

std::string ProbeValue(const std::string& output, const std::string& key) {
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    // A line ending in CRLF loses its '\r', so the value does not carry it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The key must be followed by a space: for key "current", the line "current 7" gives "7", but
    // "currentX 7" does not match.
    if (line.compare(0, key.size() + 1, key + " ") == 0) return line.substr(key.size() + 1);
  }
  return "";
}

}  // namespace plt

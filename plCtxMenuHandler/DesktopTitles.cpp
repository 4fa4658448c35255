#include "DesktopTitles.h"
#include <windows.h>
#include "ComRegistry.h"
#include "plDebug.h"

namespace {

using TitleFn = char*(__cdecl*)(int);  // plhGetDesktopTitle

// plHooks.dll next to this module first (the shell's own folder is not the installation's), then
// by name. The library stays loaded; an already loaded copy is taken without a new reference.
HMODULE HooksLibrary() {
  if (HMODULE loaded = GetModuleHandleA("plhooks.dll")) return loaded;
  std::string path = plcomModulePath();
  size_t cut = path.rfind('\\');
  if (cut != std::string::npos)
    if (HMODULE beside = LoadLibraryA((path.substr(0, cut + 1) + "plHooks.dll").c_str())) return beside;
  return LoadLibraryA("plhooks.dll");
}

}  // namespace

std::string GetDesktopTitle(int index) {
  HMODULE hooks = HooksLibrary();
  if (!hooks) {
    pldLog(4, "GetDesktopTitle: Failed to load plhooks.dll");
    return std::string();
  }
  auto title = reinterpret_cast<TitleFn>(reinterpret_cast<void*>(GetProcAddress(hooks, "plhGetDesktopTitle")));
  if (!title) {
    pldLog(4, "GetDesktopTitle: Failed to find plhGetDesktopTitle");
    return std::string();
  }
  const char* text = title(index);
  if (!text || IsBadStringPtrA(text, MAX_PATH)) return std::string();
  return std::string(text, strnlen(text, MAX_PATH));
}

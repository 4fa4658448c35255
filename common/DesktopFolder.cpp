/*
 * Walks the shell's desktop folder. It takes the shell allocator and the desktop folder,
 * enumerates every child and hands each one to the visitor with its display name as an ANSI
 * string. Each failing step releases what was already acquired and reports which step failed.
 */
#include "DesktopFolder.h"

namespace {

// STRRET comes in three forms. The wide form's buffer belongs to the caller and is freed through
// the shell allocator, while the offset form points into the item identifier itself.
std::string DisplayName(IShellFolder* desktop, IMalloc* malloc, LPCITEMIDLIST item) {
  STRRET name{};
  char text[MAX_PATH] = {};
  if (desktop->GetDisplayNameOf(item, SHGDN_NORMAL, &name) != S_OK) return "";
  if (name.uType == STRRET_WSTR && name.pOleStr) {
    // One byte of the buffer is kept spare, and a failed conversion leaves the name empty.
    if (!WideCharToMultiByte(CP_ACP, 0, name.pOleStr, -1, text, sizeof(text) - 1, nullptr, nullptr)) text[0] = 0;
    malloc->Free(name.pOleStr);
  } else if (name.uType == STRRET_CSTR) {
    lstrcpynA(text, name.cStr, sizeof(text));
  } else if (name.uType == STRRET_OFFSET) {
    lstrcpynA(text, reinterpret_cast<const char*>(item) + name.uOffset, sizeof(text));
  }
  return text;
}

}  // namespace

DesktopWalk ForEachDesktopItem(const std::function<void(IShellFolder*, LPCITEMIDLIST, const std::string&)>& visit) {
  IMalloc* malloc = nullptr;
  if (FAILED(SHGetMalloc(&malloc)) || !malloc) return DesktopWalk::NoAllocator;
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) {
    malloc->Release();
    return DesktopWalk::NoDesktop;
  }
  IEnumIDList* items = nullptr;
  if (desktop->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, &items) != S_OK || !items) {
    desktop->Release();
    malloc->Release();
    return DesktopWalk::NoEnumeration;
  }
  LPITEMIDLIST item = nullptr;
  ULONG fetched = 0;
  while (items->Next(1, &item, &fetched) == S_OK && item) {
    visit(desktop, item, DisplayName(desktop, malloc, item));
    // The identifier is freed as soon as visit returns, so visit must not keep the pointer.
    malloc->Free(item);
    item = nullptr;
  }
  items->Release();
  desktop->Release();
  malloc->Release();
  return DesktopWalk::Ok;
}

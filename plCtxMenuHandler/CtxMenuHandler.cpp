/*
 * Lets the shell's context menu for desktop items or the desktop background send Plurana commands
 * to the running main program, found by its window title. The shell calls Initialize, then
 * QueryContextMenu, then InvokeCommand. Initialize collects the display names of the selected
 * desktop objects into shared_ and publishes shared_'s address as a property of the main window. A
 * second handler in the same process copies its names into the first one's shared_ and declines,
 * so only the first adds the submenu. InvokeCommand sets the names and their count as properties
 * of the main window and posts one external code; each entry point runs inside PL_GUARD with
 * E_FAIL as its fallback.
 */
#include "CtxMenuHandler.h"
#include <shlwapi.h>
#include <cstring>
#include "CtxMenuIds.h"
#include "DesktopTitles.h"
#include "SehGuard.h"
#include "framework/Handles.h"
#include "plDebug.h"
#include "plWire.h"

namespace {

// Command offsets (added to the first identifier the shell gives).
constexpr UINT kMoveFirst = 0;       // 0-8: move to desktop i
// Copy identifiers follow the nine move identifiers, so offset 12 copies to desktop 12 - 9 = 3.
constexpr UINT kCopyFirst = 9;       // 9-17: copy to desktop i - 9
constexpr UINT kMoveGlobal = 18;     // "Global" in the Move popup: copy to every desktop
constexpr UINT kRemove = 19;
constexpr UINT kSamePosition = 20;
// An icon selection claims 21 identifiers, offsets 0 to 20; QueryContextMenu reports this count to
// the shell.
constexpr UINT kIconCommands = 21;   // identifiers used with names
// The background menu reuses offsets 0 and 1, which are also move offsets; InvokeCommand tells
// them apart by whether any names were collected.
constexpr UINT kRestorePositions = 0;
constexpr UINT kBackgroundCommands = 2;

// When the main program is not running, Initialize, QueryContextMenu and InvokeCommand all
// decline.
HWND FindMain() { return FindWindowA(nullptr, PL_MAIN_WINDOW_TITLE); }

// QueryContextMenu's success value carries the number of identifiers it used in its code part.
HRESULT Count(UINT n) { return MAKE_HRESULT(SEVERITY_SUCCESS, 0, n); }

// The desktop itself: the empty ID list, or the folder that holds the desktop's files.
bool IsDesktopFolder(PCIDLIST_ABSOLUTE pidl) {
  // An empty list, whose first cb is 0, is the namespace root.
  if (pidl->mkid.cb == 0) return true;
  for (int csidl : {CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY}) {
    PIDLIST_ABSOLUTE desktop = nullptr;
    // A special folder that cannot be located is skipped rather than treated as an error.
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &desktop)) || !desktop) continue;
    bool same = ILIsEqual(pidl, desktop) != FALSE;
    CoTaskMemFree(desktop);
    if (same) return true;
  }
  return false;
}

// An ID list at `offset` of a block of `size` bytes lies wholly inside it.
bool IdListInside(const BYTE* block, SIZE_T size, UINT offset) {
  // Each step checks that the two-byte cb fits before reading it. Example: size 20, offset 12, cb
  // 6 moves to 18, where 18 + 2 = 20 still fits and a cb of 0 ends the list as inside. A cb below
  // 2 is refused, so the walk always moves forward.
  for (SIZE_T at = offset;;) {
    if (at + sizeof(USHORT) > size) return false;
    USHORT cb = *reinterpret_cast<const USHORT*>(block + at);
    if (cb == 0) return true;
    if (cb < sizeof(USHORT)) return false;
    at += cb;
  }
}

// The item is one of the desktop folder's own objects.
bool IsDesktopObject(IShellFolder* desktop, PCUITEMID_CHILD item) {
  ComPtr<IEnumIDList> objects;
  if (desktop->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, objects.put()) != S_OK ||
      !objects) {
    pldLog(4, "Leaving CCtxMenuHandler::FindIconByPIDL=FALSE (Failed to enumerate desktop objects)");
    return false;
  }
  bool found = false;
  PITEMID_CHILD object = nullptr;
  // Stops at the first match, and every enumerated child is freed whether or not it matched.
  while (!found && objects->Next(1, &object, nullptr) == S_OK) {
    HRESULT hr = desktop->CompareIDs(0, object, item);
    // CompareIDs reports equal items with a code of 0.
    found = SUCCEEDED(hr) && HRESULT_CODE(hr) == 0;
    CoTaskMemFree(object);
  }
  return found;
}

}  // namespace

const CLSID& CCtxMenuHandler::ClassId() { return kClsidCtxMenuHandler; }

CCtxMenuHandler::CCtxMenuHandler() {
  // Zeroing first leaves count at 0 and every name empty before marker and process are filled in.
  std::memset(&shared_, 0, sizeof(shared_));
  shared_.marker = CtxMenuShared::kMarker;
  shared_.process = GetCurrentProcessId();
}

// A later handler placed at this address must not take the dead one's registration for its own.
CCtxMenuHandler::~CCtxMenuHandler() { shared_.marker = 0; }

STDMETHODIMP CCtxMenuHandler::QueryInterface(REFIID riid, void** out) {
  static const QiEntry table[] = {
      PLCOM_QI(CCtxMenuHandler, IShellExtInit, IID_IShellExtInit),
      PLCOM_QI(CCtxMenuHandler, IContextMenu, IID_IContextMenu),
      PLCOM_QI(CCtxMenuHandler, IShellExtInit, kIidICtxMenuHandler),
  };
  // The handler's own interface id is answered with the IShellExtInit pointer.
  return PL_GUARD(HRESULT(E_FAIL), [&] { return plcomQueryTable(this, table, riid, out); });
}

STDMETHODIMP CCtxMenuHandler::Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* data, HKEY) {
  pldLog(4, "CCtxMenuHandler::Initialise: Entered");
  return PL_GUARD(HRESULT(E_FAIL), [&] { return DoInitialize(folder, data); });
}

HRESULT CCtxMenuHandler::DoInitialize(PCIDLIST_ABSOLUTE folder, IDataObject* data) {
  HWND main = FindMain();
  if (!main) {
    pldLog(1, "CCtxMenuHandler::Initialise: Plurana not started");
    return E_FAIL;
  }
  // Reset so a repeated Initialize does not keep names from an earlier selection.
  shared_.count = 0;
  if (folder) {
    pldLog(3, "CCtxMenuHandler::Initialise: Called for folder 0x%08x", unsigned(UINT_PTR(folder)));
    if (!IsDesktopFolder(folder)) {
      pldLog(3, "CCtxMenuHandler::Initialise: Ignoring folder (not desktop)");
      return E_FAIL;
    }
    pldLog(3, "CCtxMenuHandler::Initialise: Desktop folder click");
  } else {
    // With no folder, the call is for a selection and the data object must hold it.
    if (!data) return E_INVALIDARG;
    HRESULT hr = CollectNames(data);
    if (FAILED(hr)) return hr;
    if (shared_.count == 0) {
      pldLog(1, "CCtxMenuHandler::Initialise: Unable to retrieve name(s)");
      return E_FAIL;
    }
  }
  // A background click also registers, with count 0, which later selects the background menu.
  HRESULT hr = Register(main);
  if (FAILED(hr)) return hr;
  for (DWORD i = 0; i < shared_.count; ++i) pldLog(3, "CCtxMenuHandler::Initialise: Name %s stored", shared_.names[i]);
  pldLog(4, "CCtxMenuHandler::Initialise: Exit");
  return S_OK;
}

HRESULT CCtxMenuHandler::CollectNames(IDataObject* data) {
  // Asks for the shell's ID-list array as global memory.
  FORMATETC format{CLIPFORMAT(RegisterClipboardFormatA("Shell IDList Array")), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  // A medium is released only if GetData filled one.
  if (FAILED(data->GetData(&format, &medium)) || medium.tymed != TYMED_HGLOBAL) {
    if (medium.tymed != TYMED_NULL) ReleaseStgMedium(&medium);
    pldLog(1, "CCtxMenuHandler::Initialise: Failed to obtain PIDL data");
    return E_INVALIDARG;
  }
  const BYTE* block = static_cast<const BYTE*>(GlobalLock(medium.hGlobal));
  if (!block) {
    ReleaseStgMedium(&medium);
    pldLog(1, "CCtxMenuHandler::Initialise: Failed to lock data");
    return E_INVALIDARG;
  }
  HRESULT hr = S_OK;
  ComPtr<IShellFolder> desktop;
  if (FAILED(SHGetDesktopFolder(desktop.put())) || !desktop) {
    pldLog(1, "CCtxMenuHandler::Initialise: Failed to obtain reference to desktop namespace");
  } else {
    // The array: item count, then count + 1 offsets (the parent folder first), then the ID lists.
    const SIZE_T size = GlobalSize(medium.hGlobal);
    const auto* array = reinterpret_cast<const CIDA*>(block);
    // The header is cidl followed by items + 1 offsets, which is items + 2 UINTs: 3 items need 20
    // bytes.
    const UINT items = size >= sizeof(UINT) ? array->cidl : 0;
    // Capping items below 0x10000 keeps sizeof(UINT) * (items + 2) from overflowing.
    bool wellFormed = size >= sizeof(UINT) * 2 && items < 0x10000 && sizeof(UINT) * (items + 2) <= size;
    // The loop starts at 0 so the parent folder's list is checked as well as every item.
    for (UINT i = 0; wellFormed && i <= items; ++i) wellFormed = IdListInside(block, size, array->aoffset[i]);
    // Short-circuiting means aoffset[0] is only followed once every list has been checked.
    if (!wellFormed || !IsDesktopFolder(reinterpret_cast<PCIDLIST_ABSOLUTE>(block + array->aoffset[0]))) {
      pldLog(1, "CCtxMenuHandler::Initialise: Selection is not of the desktop");
      hr = E_FAIL;
    }
    // One item that is not a desktop object fails the whole selection; an item whose display name
    // cannot be read is skipped without failing.
    for (UINT i = 1; SUCCEEDED(hr) && i <= items; ++i) {
      auto item = reinterpret_cast<PCUITEMID_CHILD>(block + array->aoffset[i]);
      if (!IsDesktopObject(desktop.get(), item)) {
        hr = E_FAIL;
        break;
      }
      STRRET text{};
      char name[MAX_PATH];
      if (SUCCEEDED(desktop->GetDisplayNameOf(item, SHGDN_NORMAL, &text)) &&
          SUCCEEDED(StrRetToBufA(&text, item, name, sizeof(name))))
        AddName(name);
    }
  }
  GlobalUnlock(medium.hGlobal);
  ReleaseStgMedium(&medium);
  return hr;
}

// Each name becomes a property of the main window: names of its own properties are refused, a
// repeated name would overwrite the first one's property, and the table has a fixed size.
void CCtxMenuHandler::AddName(const char* name) {
  // "QRW\PL\" is seven characters; its prefix marks the main window's own properties.
  if (!*name || StrCmpNIA(name, "QRW\\PL\\", 7) == 0) {
    pldLog(1, "CCtxMenuHandler::Initialise: Name %s refused", name);
    return;
  }
  // A duplicate is dropped silently; its property would otherwise replace the first one's.
  for (DWORD i = 0; i < shared_.count; ++i)
    if (lstrcmpA(shared_.names[i], name) == 0) return;
  if (shared_.count >= CtxMenuShared::kMaxNames) {
    pldLog(1, "CCtxMenuHandler::Initialise: Too many icons, %s left out", name);
    return;
  }
  // lstrcpynA truncates a name to MAX_PATH - 1 characters plus the terminator.
  lstrcpynA(shared_.names[shared_.count++], name, MAX_PATH);
}

// Only the first handler of a selection shows the menu; a later one hands its names over to it.
HRESULT CCtxMenuHandler::Register(HWND main) {
  // The property holds another handler's shared_ address, or nothing.
  auto* owner = static_cast<CtxMenuShared*>(GetPropA(main, PL_PROP_CONTEXT_MENU_HANDLER));
  // The pointer counts as a live handler only if it is readable, carries the marker (which the
  // destructor clears) and belongs to this process.
  const bool otherLive = owner && owner != &shared_ && !IsBadReadPtr(owner, sizeof(*owner)) &&
                         owner->marker == CtxMenuShared::kMarker && owner->process == GetCurrentProcessId();
  // With no live owner, this handler takes the property over, replacing any stale address.
  if (!otherLive) {
    if (!SetPropA(main, PL_PROP_CONTEXT_MENU_HANDLER, &shared_)) {
      pldLog(1, "CCtxMenuHandler::Initialise: Failed to register the handler");
      return E_FAIL;
    }
    return S_OK;
  }
  // The owner's names are overwritten from index 0, not appended.
  DWORD copied = 0;
  for (; copied < shared_.count && copied < CtxMenuShared::kMaxNames; ++copied) {
    lstrcpynA(owner->names[copied], shared_.names[copied], MAX_PATH);
    pldLog(3, "CCtxMenuHandler::Initialise: Name %s signalled to previous instance", shared_.names[copied]);
  }
  // The owner's count changes only if something was copied.
  if (copied) owner->count = copied;
  // Failing makes the shell drop this second handler, leaving the owner to show the menu.
  return E_FAIL;
}

STDMETHODIMP CCtxMenuHandler::QueryContextMenu(HMENU menu, UINT index, UINT first, UINT last, UINT flags) {
  pldLog(4, "CCtxMenuHandler::QueryContextMenu: Entered");
  return PL_GUARD(HRESULT(E_FAIL), [&]() -> HRESULT {
    // A default-only query gets no items.
    if (flags & CMF_DEFAULTONLY) {
      pldLog(3, "CCtxMenuHandler::QueryContextMenu: Caller indicates we should ignore");
      return Count(0);
    }
    HWND main = FindMain();
    // Only the handler whose shared_ is registered adds the submenu.
    if (!main || GetPropA(main, PL_PROP_CONTEXT_MENU_HANDLER) != &shared_) {
      pldLog(3, "CCtxMenuHandler::QueryContextMenu: Letting the previous instance carry out");
      return Count(0);
    }
    // The menu kind follows the names: icons get 21 identifiers, the background gets 2.
    const UINT used = shared_.count ? kIconCommands : kBackgroundCommands;
    // The range first..last is inclusive. Example: first 100, last 120 gives 20, which is enough
    // for 21 identifiers. Testing last < first first stops the unsigned subtraction from wrapping.
    if (last < first || last - first < used - 1) {
      pldLog(1, "CCtxMenuHandler::QueryContextMenu: Too few command identifiers");
      return Count(0);
    }
    UniqueMenu popup(CreatePopupMenu());
    if (!popup) return E_FAIL;
    if (shared_.count) {
      UniqueMenu move(CreatePopupMenu()), copy(CreatePopupMenu());
      if (!move || !copy) return E_FAIL;
      // The desktop count is stored as the property's handle value and clamped to PL_MAX_DESKTOPS.
      UINT desktops = UINT(UINT_PTR(GetPropA(main, PL_PROP_NUMBER_OF_DESKTOPS)));
      if (desktops > UINT(PL_MAX_DESKTOPS)) desktops = PL_MAX_DESKTOPS;
      for (UINT i = 0; i < desktops; ++i) {
        std::string title = GetDesktopTitle(int(i));
        // Desktop i gets move id first + i and copy id first + 9 + i.
        AppendMenuA(move.get(), MF_STRING, first + kMoveFirst + i, title.c_str());
        AppendMenuA(copy.get(), MF_STRING, first + kCopyFirst + i, title.c_str());
      }
      AppendMenuA(move.get(), MF_SEPARATOR, 0, nullptr);
      AppendMenuA(move.get(), MF_STRING, first + kMoveGlobal, "Global");
      // release() hands each submenu to the popup it is appended to.
      AppendMenuA(popup.get(), MF_POPUP, UINT_PTR(move.release()), "&Move to Desktop");
      AppendMenuA(popup.get(), MF_POPUP, UINT_PTR(copy.release()), "&Copy to Desktop");
      AppendMenuA(popup.get(), MF_STRING, first + kRemove, "&Remove from this Desktop");
      AppendMenuA(popup.get(), MF_STRING, first + kSamePosition, "Same &position on all Desktops");
    } else {
      AppendMenuA(popup.get(), MF_STRING, first + kRestorePositions, "&Restore Icon Positions");
      AppendMenuA(popup.get(), MF_STRING, first + kRestorePositions + 1, "&Commit Icon Positions");
    }
    // If insertion fails, UniqueMenu destroys the popup together with its submenus.
    if (!InsertMenuA(menu, index, MF_BYPOSITION | MF_POPUP, UINT_PTR(popup.get()), "Plurana")) return E_FAIL;
    (void)popup.release();  // the shell's menu owns it now
    shared_.firstId = first;
    return Count(used);
  });
}

STDMETHODIMP CCtxMenuHandler::InvokeCommand(CMINVOKECOMMANDINFO* info) {
  pldLog(4, "CCtxMenuHandler::InvokeCommand: Entered");
  return PL_GUARD(HRESULT(E_FAIL), [&]() -> HRESULT {
    if (!info) return E_INVALIDARG;
    // Verbs passed as strings are refused; only numeric offsets are handled.
    if (HIWORD(UINT_PTR(info->lpVerb)) != 0) {
      pldLog(3, "CCtxMenuHandler::InvokeCommand: Ignoring unsupported verb");
      return E_INVALIDARG;
    }
    const UINT offset = LOWORD(UINT_PTR(info->lpVerb));
    // Example: offset 1 with no names commits positions; offset 5 with no names is refused.
    if (offset > kSamePosition || (shared_.count == 0 && offset >= kBackgroundCommands)) {
      pldLog(3, "CCtxMenuHandler::InvokeCommand: Ignoring unsupported command");
      return E_INVALIDARG;
    }
    HWND main = FindMain();
    if (!main) {
      pldLog(1, "CCtxMenuHandler::InvokeCommand: Unable to find Plurana");
      return E_FAIL;
    }
    // The background commands send EXT_ICON_POSITIONS with lParam 0 to restore or 1 to commit.
    if (shared_.count == 0)
      return PostMessageA(main, PL_WM_EXTERNAL, EXT_ICON_POSITIONS, offset == kRestorePositions ? 0 : 1) ? S_OK : E_FAIL;
    return SendNames(main, offset);
  });
}

// Names first, as properties whose values number them, then the count, then the code: the main
// program reads the names only when the code arrives.
HRESULT CCtxMenuHandler::SendNames(HWND main, UINT offset) {
  // Each name's property value is PL_ICON_NAME_PROP_BASE plus its index. On a failure, the names
  // already set are removed again.
  for (DWORD i = 0; i < shared_.count; ++i) {
    if (!SetPropA(main, shared_.names[i], reinterpret_cast<HANDLE>(UINT_PTR(PL_ICON_NAME_PROP_BASE + i)))) {
      pldLog(1, "CCtxMenuHandler::InvokeCommand: Failed to hand over %s", shared_.names[i]);
      while (i-- > 0) RemovePropA(main, shared_.names[i]);
      return E_FAIL;
    }
  }
  // The count is set after all names and before the message, which the main program waits for
  // before reading.
  if (!SetPropA(main, PL_PROP_PLC_NUMBER_OF_ICONS, reinterpret_cast<HANDLE>(UINT_PTR(shared_.count)))) return E_FAIL;
  UINT code;
  LPARAM target = 0;
  // Remove, same position and Global (offsets 18 to 20) are all at least kCopyFirst, so they must
  // be tested before the copy branch. Example: offset 11 copies to desktop 2.
  if (offset == kSamePosition) code = EXT_POSITION_ICON;
  else if (offset == kRemove) code = EXT_REMOVE_ICON;
  else if (offset == kMoveGlobal) code = EXT_COPY_ICON, target = PL_GLOBAL_DESKTOP;
  else if (offset >= kCopyFirst) code = EXT_COPY_ICON, target = LPARAM(offset - kCopyFirst);
  else code = EXT_MOVE_ICON, target = LPARAM(offset - kMoveFirst);
  return PostMessageA(main, PL_WM_EXTERNAL, code, target) ? S_OK : E_FAIL;
}

STDMETHODIMP CCtxMenuHandler::GetCommandString(UINT_PTR, UINT flags, UINT*, LPSTR buffer, UINT size) {
  return PL_GUARD(HRESULT(E_FAIL), [&]() -> HRESULT {
    // Only help text is written. The wide request is GCS_HELPTEXTA plus GCS_UNICODE, so it passes
    // too, and size then counts wide characters. Other requests succeed with nothing written.
    if (!(flags & GCS_HELPTEXTA) || !buffer || size == 0) return S_OK;
    if (flags & GCS_UNICODE) lstrcpynW(reinterpret_cast<LPWSTR>(buffer), L"Plurana", int(size));
    else lstrcpynA(buffer, "Plurana", int(size));
    return S_OK;
  });
}

// Move-only RAII owners for kernel handles, registry keys, GDI objects, icons, menus, image lists,
// device contexts, hooks and COM pointers.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <utility>

// Owns one value of type T and closes it through Traits when replaced or destroyed. Traits supply
// the invalid value, the validity test and the close call, so handle types that mark failure with
// null or with INVALID_HANDLE_VALUE share this code.
template <class T, class Traits>
class UniqueOwner {
 public:
  UniqueOwner() = default;
  explicit UniqueOwner(T value) : value_(value) {}
  UniqueOwner(const UniqueOwner&) = delete;
  UniqueOwner& operator=(const UniqueOwner&) = delete;
  UniqueOwner(UniqueOwner&& other) noexcept : value_(other.release()) {}
  // The self check keeps a self move from closing the value it would then store.
  UniqueOwner& operator=(UniqueOwner&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~UniqueOwner() { reset(); }

  T get() const { return value_; }
  explicit operator bool() const { return Traits::valid(value_); }
  // Closes any held value first, so an API filling the out pointer never leaks the old one.
  T* put() { reset(); return &value_; }
  [[nodiscard]] T release() { T v = value_; value_ = Traits::invalid(); return v; }
  // The old value is closed before the new one is stored.
  void reset(T value = Traits::invalid()) {
    if (Traits::valid(value_)) Traits::close(value_);
    value_ = value;
  }

 private:
  T value_ = Traits::invalid();
};

// For types whose close function returns BOOL and whose invalid value is null.
template <class T, BOOL(WINAPI* Close)(T)>
struct NullTraits {
  static T invalid() { return nullptr; }
  static bool valid(T v) { return v != nullptr; }
  static void close(T v) { Close(v); }
};

// CreateFile reports failure with INVALID_HANDLE_VALUE while other APIs return null; both count as
// invalid, and invalid() gives INVALID_HANDLE_VALUE.
struct FileHandleTraits {
  static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
  static bool valid(HANDLE v) { return v != INVALID_HANDLE_VALUE && v != nullptr; }
  static void close(HANDLE v) { CloseHandle(v); }
};
// RegCloseKey returns LSTATUS rather than BOOL, so it cannot be the Close of NullTraits.
struct RegKeyTraits {
  static HKEY invalid() { return nullptr; }
  static bool valid(HKEY v) { return v != nullptr; }
  static void close(HKEY v) { RegCloseKey(v); }
};
struct GdiTraits {
  static HGDIOBJ invalid() { return nullptr; }
  static bool valid(HGDIOBJ v) { return v != nullptr; }
  static void close(HGDIOBJ v) { DeleteObject(v); }
};

using UniqueHandle = UniqueOwner<HANDLE, NullTraits<HANDLE, CloseHandle>>;
using UniqueFile = UniqueOwner<HANDLE, FileHandleTraits>;
using UniqueRegKey = UniqueOwner<HKEY, RegKeyTraits>;
using UniqueGdi = UniqueOwner<HGDIOBJ, GdiTraits>;
using UniqueIcon = UniqueOwner<HICON, NullTraits<HICON, DestroyIcon>>;
using UniqueHook = UniqueOwner<HHOOK, NullTraits<HHOOK, UnhookWindowsHookEx>>;
using UniqueModule = UniqueOwner<HMODULE, NullTraits<HMODULE, FreeLibrary>>;
using UniqueMenu = UniqueOwner<HMENU, NullTraits<HMENU, DestroyMenu>>;
using UniqueImageList = UniqueOwner<HIMAGELIST, NullTraits<HIMAGELIST, ImageList_Destroy>>;
using UniqueDC = UniqueOwner<HDC, NullTraits<HDC, DeleteDC>>;  // CreateCompatibleDC / CreateDC

// A window's device context (GetDC), released with the scope.
class CWindowDC {
 public:
  // The window is kept because ReleaseDC needs the window the DC came from; a failed GetDC leaves
  // dc_ null and nothing to release.
  explicit CWindowDC(HWND w) : window_(w), dc_(GetDC(w)) {}
  ~CWindowDC() { if (dc_) ReleaseDC(window_, dc_); }
  CWindowDC(const CWindowDC&) = delete;
  CWindowDC& operator=(const CWindowDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// An object selected into a DC for the scope; the previous one is selected back.
class CSelectObject {
 public:
  // Nothing is selected when the DC or the object is null or SelectObject fails, and then nothing
  // is restored. Declare it after the owner of the object, so the old object is selected back
  // before the object is deleted.
  CSelectObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(dc && object ? SelectObject(dc, object) : nullptr) {}
  ~CSelectObject() { if (old_) SelectObject(dc_, old_); }
  CSelectObject(const CSelectObject&) = delete;
  CSelectObject& operator=(const CSelectObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// COM pointer owning one reference.
template <class I>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& o) noexcept : p_(o.Detach()) {}
  ComPtr& operator=(ComPtr&& o) noexcept {
    if (this != &o) Attach(o.Detach());
    return *this;
  }
  ~ComPtr() { reset(); }
  // Takes over a reference the caller owns (the old one is released).
  void Attach(I* p) {
    reset();
    p_ = p;
  }
  // Gives up the reference without releasing it.
  [[nodiscard]] I* Detach() {
    I* p = p_;
    p_ = nullptr;
    return p;
  }
  I* get() const { return p_; }
  I* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Releases the held reference first, so QueryInterface or a creation call can fill it without
  // leaking.
  I** put() { reset(); return &p_; }
  void** put_void() { return reinterpret_cast<void**>(put()); }
  void reset() { if (p_) { p_->Release(); p_ = nullptr; } }
  template <class J>
  HRESULT As(REFIID iid, ComPtr<J>& out) const {
    // On a null pointer out is left untouched.
    return p_ ? p_->QueryInterface(iid, out.put_void()) : E_POINTER;
  }

 private:
  I* p_ = nullptr;
};

// Move-only RAII owners for kernel handles, registry keys, GDI objects, icons, hooks and COM pointers.
#pragma once
#include <windows.h>
#include <objbase.h>
#include <utility>

template <class T, class Traits>
class UniqueOwner {
 public:
  UniqueOwner() = default;
  explicit UniqueOwner(T value) : value_(value) {}
  UniqueOwner(const UniqueOwner&) = delete;
  UniqueOwner& operator=(const UniqueOwner&) = delete;
  UniqueOwner(UniqueOwner&& other) noexcept : value_(other.release()) {}
  UniqueOwner& operator=(UniqueOwner&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~UniqueOwner() { reset(); }

  T get() const { return value_; }
  explicit operator bool() const { return Traits::valid(value_); }
  T* put() { reset(); return &value_; }
  [[nodiscard]] T release() { T v = value_; value_ = Traits::invalid(); return v; }
  void reset(T value = Traits::invalid()) {
    if (Traits::valid(value_)) Traits::close(value_);
    value_ = value;
  }

 private:
  T value_ = Traits::invalid();
};

template <class T, BOOL(WINAPI* Close)(T)>
struct NullTraits {
  static T invalid() { return nullptr; }
  static bool valid(T v) { return v != nullptr; }
  static void close(T v) { Close(v); }
};

struct FileHandleTraits {
  static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
  static bool valid(HANDLE v) { return v != INVALID_HANDLE_VALUE && v != nullptr; }
  static void close(HANDLE v) { CloseHandle(v); }
};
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

// Minimal COM pointer.
template <class I>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  ~ComPtr() { reset(); }
  I* get() const { return p_; }
  I* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  I** put() { reset(); return &p_; }
  void** put_void() { return reinterpret_cast<void**>(put()); }
  void reset() { if (p_) { p_->Release(); p_ = nullptr; } }
  template <class J>
  HRESULT As(REFIID iid, ComPtr<J>& out) const {
    return p_ ? p_->QueryInterface(iid, out.put_void()) : E_POINTER;
  }

 private:
  I* p_ = nullptr;
};

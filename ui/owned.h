#pragma once
// Owning wrappers for what Win32 hands out and wants back: each frees its
// object when it goes out of scope, none can be copied, all can be moved.
//
//   UniqueHandle  kernel handles (CloseHandle)
//   GdiObject<T>  fonts, brushes, bitmaps (DeleteObject)
//   MemoryDc      a memory device context (DeleteDC)
//   WindowDc      a window's device context (ReleaseDC)
//   SelectGuard   an object selected into a DC, put back on leaving
//   RegistryKey   an open registry key (RegCloseKey)

#include <windows.h>

#include <utility>

namespace vantrel::ui {

// The common shape: a value, the value meaning "none", and how to free it.
template <class T, class Traits>
class Owned {
 public:
  Owned() = default;
  explicit Owned(T value) : value_(value) {}
  ~Owned() { Reset(); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  Owned(Owned&& other) noexcept : value_(other.Release()) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }

  T Get() const { return value_; }
  explicit operator bool() const { return Traits::Valid(value_); }
  // Frees the object held and takes `value` instead.
  void Reset(T value = Traits::None()) {
    if (Traits::Valid(value_)) Traits::Free(value_);
    value_ = value;
  }
  // Gives the object up without freeing it.
  T Release() { return std::exchange(value_, Traits::None()); }
  // For calls that return the object through a pointer (RegCreateKeyExW).
  T* Receive() {
    Reset();
    return &value_;
  }

 private:
  T value_ = Traits::None();
};

struct HandleTraits {
  static HANDLE None() { return nullptr; }
  static bool Valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Free(HANDLE h) { CloseHandle(h); }
};
using UniqueHandle = Owned<HANDLE, HandleTraits>;

template <class T>
struct GdiTraits {
  static T None() { return nullptr; }
  static bool Valid(T h) { return h != nullptr; }
  static void Free(T h) { DeleteObject(h); }
};
template <class T>
using GdiObject = Owned<T, GdiTraits<T>>;

struct RegistryKeyTraits {
  static HKEY None() { return nullptr; }
  static bool Valid(HKEY h) { return h != nullptr; }
  static void Free(HKEY h) { RegCloseKey(h); }
};
using RegistryKey = Owned<HKEY, RegistryKeyTraits>;

struct MemoryDcTraits {
  static HDC None() { return nullptr; }
  static bool Valid(HDC h) { return h != nullptr; }
  static void Free(HDC h) { DeleteDC(h); }
};
// A memory DC compatible with `reference` (nullptr: the screen).
class MemoryDc : public Owned<HDC, MemoryDcTraits> {
 public:
  explicit MemoryDc(HDC reference) : Owned(CreateCompatibleDC(reference)) {}
};

// GetDC's device context, released to its window on leaving.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDc() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC Get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HWND window_;
  HDC dc_;
};

// Selects `object` into `dc` and puts the previous object back on leaving,
// so that the object can then be freed.
class SelectGuard {
 public:
  SelectGuard(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~SelectGuard() {
    if (previous_ && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
  }
  SelectGuard(const SelectGuard&) = delete;
  SelectGuard& operator=(const SelectGuard&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

}  // namespace vantrel::ui

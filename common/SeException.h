// CSeException: a structured exception (hardware fault) as an object of the class-based code: its
// code and faulting address, a readable description, and the framework's error-message and
// report operations. Plain value object; any thread.
#pragma once
#include <windows.h>
#include <string>

// Base of the framework's exception objects.
class CException {
 public:
  virtual ~CException() = default;
  // Copies the description into buffer; FALSE and an empty buffer when it does not fit.
  virtual BOOL GetErrorMessage(char* buffer, UINT size, UINT* helpContext = nullptr) const;
  // Shows the description in a message box with the given style; returns the box's result.
  virtual int ReportError(UINT type = MB_OK, UINT helpId = 0) const;

 protected:
  virtual std::string Describe() const { return "Unknown exception."; }
};

class CSeException : public CException {
 public:
  CSeException(DWORD code, const void* address) : code_(code), address_(address) {}

  DWORD GetSeCode() const { return code_; }
  const void* GetExceptionAddress() const { return address_; }
  // Name of a Windows exception code without its "EXCEPTION_" prefix, or nullptr.
  static const char* CodeName(DWORD code);
  // "Exception ACCESS_VIOLATION (0xc0000005) at address 0x00401234." or "Unknown exception."
  std::string Describe() const override;

 private:
  DWORD code_;
  const void* address_;
};

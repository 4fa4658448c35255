/*
 * Turns an exception object into text and then shows it or copies it. Describe builds the text,
 * GetErrorMessage copies it into a caller's buffer, and ReportError shows it in a message box.
 * CSeException looks its code up in a fixed table of Windows exception codes and falls back to the
 * base text for any code not listed.
 */
#include "SeException.h"
#include <stdio.h>
#include <string.h>

BOOL CException::GetErrorMessage(char* buffer, UINT size, UINT* helpContext) const {
  // The help context is always 0.
  if (helpContext) *helpContext = 0;
  if (!buffer || size == 0) return FALSE;
  std::string text = Describe();
  // The whole text and its NUL must fit: "Unknown exception." has 18 characters and needs a size
  // of 19. With less room the buffer gets an empty string and the call returns FALSE, never a
  // cut-off text.
  if (text.size() + 1 > size) {
    buffer[0] = 0;
    return FALSE;
  }
  memcpy(buffer, text.c_str(), text.size() + 1);
  return TRUE;
}

int CException::ReportError(UINT type, UINT) const {
  // The help id parameter is ignored, and the box has no owner window.
  return MessageBoxA(nullptr, Describe().c_str(), "Plurana", type);
}

const char* CSeException::CodeName(DWORD code) {
  static const struct {
    DWORD code;
    const char* name;
  } kNames[] = {
      {EXCEPTION_GUARD_PAGE, "GUARD_PAGE"},
      {EXCEPTION_DATATYPE_MISALIGNMENT, "DATATYPE_MISALIGNMENT"},
      {EXCEPTION_BREAKPOINT, "BREAKPOINT"},
      {EXCEPTION_SINGLE_STEP, "SINGLE_STEP"},
      {EXCEPTION_ACCESS_VIOLATION, "ACCESS_VIOLATION"},
      {EXCEPTION_IN_PAGE_ERROR, "IN_PAGE_ERROR"},
      {EXCEPTION_INVALID_HANDLE, "INVALID_HANDLE"},
      {EXCEPTION_ILLEGAL_INSTRUCTION, "ILLEGAL_INSTRUCTION"},
      {EXCEPTION_NONCONTINUABLE_EXCEPTION, "NONCONTINUABLE_EXCEPTION"},
      {EXCEPTION_INVALID_DISPOSITION, "INVALID_DISPOSITION"},
      {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "ARRAY_BOUNDS_EXCEEDED"},
      {EXCEPTION_FLT_DENORMAL_OPERAND, "FLT_DENORMAL_OPERAND"},
      {EXCEPTION_FLT_DIVIDE_BY_ZERO, "FLT_DIVIDE_BY_ZERO"},
      {EXCEPTION_FLT_INEXACT_RESULT, "FLT_INEXACT_RESULT"},
      {EXCEPTION_FLT_INVALID_OPERATION, "FLT_INVALID_OPERATION"},
      {EXCEPTION_FLT_OVERFLOW, "FLT_OVERFLOW"},
      {EXCEPTION_FLT_STACK_CHECK, "FLT_STACK_CHECK"},
      {EXCEPTION_FLT_UNDERFLOW, "FLT_UNDERFLOW"},
      {EXCEPTION_INT_DIVIDE_BY_ZERO, "INT_DIVIDE_BY_ZERO"},
      {EXCEPTION_INT_OVERFLOW, "INT_OVERFLOW"},
      {EXCEPTION_PRIV_INSTRUCTION, "PRIV_INSTRUCTION"},
      {EXCEPTION_STACK_OVERFLOW, "STACK_OVERFLOW"},
  };
  // Linear search over the table; a code that is not listed returns nullptr.
  for (const auto& n : kNames)
    if (n.code == code) return n.name;
  return nullptr;
}

std::string CSeException::Describe() const {
  const char* name = CodeName(code_);
  // An unlisted code, including PLD_CPP_EXCEPTION, gets the base class's text.
  if (!name) return CException::Describe();
  char text[128];
  // The longest name in the table has 24 characters, so the formatted text stays well inside 128
  // bytes.
  snprintf(text, sizeof(text), "Exception %s (0x%.8x) at address 0x%.8x.", name, unsigned(code_),
           unsigned(reinterpret_cast<UINT_PTR>(address_)));
  return text;
}

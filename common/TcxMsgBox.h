// TcxMsgBox: the message box of the user interface thread, built at run time: free button texts,
// optional check boxes, a standard icon and a text sized to a pleasant width. Constructed, filled,
// shown once with DoModal and read. Faults inside are caught by the guard and give failure values.
#pragma once
#include "framework/Window.h"
#include <string>
#include <vector>

class TcxMsgBox : public CDialog {
 public:
  // Roles of a button; combine with |.
  enum ButtonRole : unsigned { Plain = 0, Default = 1, Escape = 2 };

  explicit TcxMsgBox(HWND parent);
  ~TcxMsgBox() override;

  std::string m_title = "Plurana";  // caption

  void SetWindowIcon(HICON icon) { windowIcon_ = icon; }
  // A standard icon (IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK) left of the text.
  BOOL SetIcon(LPCSTR standardIcon);
  BOOL SetText(const char* text);
  // Appends a button; id 0 takes the next free id. Returns the id, 0 on failure (IDOK and IDCANCEL
  // are reserved for the dialog manager's keys).
  int AddButton(const char* text, unsigned roles = Plain, int id = 0);
  // Appends a check box below the buttons; returns its id.
  int AddCheckBox(const char* text, BOOL checked = FALSE, int id = 0);
  // The checked flag of the index-th check box; FALSE out of range.
  BOOL GetCheckBox(size_t index) const;

  // Runs the box; returns the id of the button that ended it, or -1 when it could not be shown.
  INT_PTR DoModal();
  // 0-based index of the button that ended the box, -1 before.
  int PressedIndex() const { return pressedIndex_; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WORD id, WORD code, HWND ctl) override;
  INT_PTR OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  struct Button {
    int id;
    std::string text;
  };
  struct CheckBox {
    std::string text;
    BOOL checked;
    int id;
  };
  struct Scale;

  int NextId(int id) { return id ? id : ++lastId_; }
  int ButtonIndex(int id) const;
  void EndThrough(int buttonIndex);
  SIZE MeasureText(HWND rich);
  void Layout(HWND rich, SIZE text);
  static LRESULT CALLBACK KeyFilter(int code, WPARAM wp, LPARAM lp);
  bool OnKey(const MSG& msg);

  HWND parent_;
  std::string text_;
  HICON icon_ = nullptr;
  SIZE iconSize_{0, 0};
  HICON windowIcon_ = nullptr;
  std::vector<Button> buttons_;
  int defaultId_ = -1;
  int escapeId_ = -1;
  std::vector<CheckBox> checkBoxes_;
  int lastId_ = 40000;
  int pressedIndex_ = -1;
  SIZE reported_{0, 0};  // last size the text control asked for
  TcxMsgBox* outerBox_ = nullptr;  // box of the same thread that was up when this one started
};

// A warning the user can switch off under "Software\Quarrowin\Plurana\Settings\Warnings": shown when
// the DWORD value `valueName` is missing or not 0, with a "Do not show this message again" check
// box; checking it stores 0. Returns the pressed button's index, or -1 when the warning is
// switched off (or the box could not be shown).
struct WarningButton {
  const char* text;
  unsigned roles;
};
int ShowSilenceableWarning(HWND parent, HICON windowIcon, const char* valueName, const char* title,
                           LPCSTR standardIcon, const char* text, const std::vector<WarningButton>& buttons);

/*
 * Builds a message box as a modal dialog from an in-memory template with no controls. Callers set
 * the text, icon, buttons and check boxes, and DoModal runs the box. OnInitDialog creates every
 * control at zero size, measures the text in a rich edit and hands the sizes to Layout, which
 * sizes the window and places the controls. Enter, Esc and Ctrl+Break reach OnKey through a thread
 * message hook that finds the box through a thread-local pointer. Every way of ending goes through
 * EndThrough, which saves the check box states and the pressed index before the dialog closes.
 * ShowSilenceableWarning adds a registry switch that can turn a warning off.
 */
#include "TcxMsgBox.h"
#include "Reg.h"
#include "SehGuard.h"
#include "framework/Handles.h"
#include "plWire.h"
#include <richedit.h>
#include <algorithm>

namespace {

// Layout measures in dialog units.
constexpr int kLeftMargin = 10, kRightMargin = 10, kTopMargin = 10, kBottomMargin = 7;
constexpr int kIconGap = 10, kSectionGap = 7, kButtonPadX = 7, kButtonPadY = 4, kButtonGap = 7;
constexpr int kMinButtonTextWidth = 24;
// Pixel offsets of the etched line and the check boxes.
constexpr int kLineInset = 6, kLineHeight = 2, kCheckBoxGap = 10, kCheckBoxX = 12;

// Ids of the controls made here that are neither buttons nor check boxes; Layout finds them
// through Item.
constexpr int kTextId = 1000, kIconId = 1001, kLineId = 1002;

// The box whose DoModal is running on this thread. Nested boxes save and restore it through
// outerBox_, and KeyFilter, a static hook procedure, reaches the box only through it.
thread_local TcxMsgBox* t_activeBox = nullptr;

// The rich-edit library is loaded once per process and stays.
bool LoadRichEdit() {
  // The static is initialised once, so a failed load is not retried; the rich edit control then
  // cannot be created and the box is built without its text.
  static HMODULE module = LoadLibraryA("riched20.dll");
  return module != nullptr;
}

// The box's in-memory extended template: no controls, resized and filled at initialisation.
std::vector<WORD> BuildTemplate() {
  std::vector<WORD> t;
  auto dword = [&t](DWORD v) {
    t.push_back(LOWORD(v));
    t.push_back(HIWORD(v));
  };
  // dlgVer 1 together with signature 0xFFFF marks a DLGTEMPLATEEX. Its header is followed by the
  // menu, class and title fields and, because of DS_SETFONT, the font fields.
  t.push_back(1);       // dlgVer
  t.push_back(0xFFFF);  // signature
  dword(0);             // helpID
  dword(WS_EX_APPWINDOW);
  dword(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
  t.push_back(0);  // no items
  // x, y, cx and cy in dialog units; the size is only a starting value, and Layout replaces it.
  for (WORD v : {0, 0, 185, 92}) t.push_back(v);
  t.push_back(0);  // no menu
  t.push_back(0);  // default class
  t.push_back(0);  // empty title
  t.push_back(8);  // point size
  t.push_back(FW_NORMAL);
  t.push_back(MAKEWORD(FALSE, DEFAULT_CHARSET));  // italic, charset
  // Each character is widened to a WORD to give the UTF-16 face name the template needs; this
  // holds only for a plain ASCII name.
  for (const char* c = "MS Sans Serif"; *c; ++c) t.push_back(WORD(*c));
  t.push_back(0);
  return t;
}

SIZE IconBitmapSize(HICON icon) {
  SIZE size{0, 0};
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return size;
  UniqueGdi color(info.hbmColor), mask(info.hbmMask);  // GetIconInfo's copies are the caller's
  BITMAP bm{};
  if (GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bm), &bm)) {
    size.cx = bm.bmWidth;
    // A monochrome icon keeps its AND and XOR masks one above the other.
    size.cy = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
  }
  return size;
}

// The largest extent of the texts in the window's font.
SIZE LargestExtent(HWND hwnd, const std::vector<const std::string*>& texts) {
  SIZE largest{0, 0};
  CWindowDC dc(hwnd);
  CSelectObject font(dc.get(), reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0)));
  for (const std::string* text : texts) {
    SIZE s{0, 0};
    GetTextExtentPoint32A(dc.get(), text->c_str(), int(text->size()), &s);
    largest.cx = std::max(largest.cx, s.cx);
    largest.cy = std::max(largest.cy, s.cy);
  }
  return largest;
}

}  // namespace

// Dialog units to pixels, from the dialog's own font.
struct TcxMsgBox::Scale {
  explicit Scale(HWND dlg) {
    // 1000 units are mapped instead of 1 so that integer division keeps the fraction: if 1000
    // units map to 1500 pixels, X(7) is 7 * 1500 / 1000 = 10.
    RECT r{0, 0, 1000, 1000};
    MapDialogRect(dlg, &r);
    x1000 = r.right;
    y1000 = r.bottom;
  }
  int X(int units) const { return units * x1000 / 1000; }
  int Y(int units) const { return units * y1000 / 1000; }
  int x1000, y1000;
};

TcxMsgBox::TcxMsgBox(HWND parent) : parent_(parent) {}

TcxMsgBox::~TcxMsgBox() = default;

BOOL TcxMsgBox::SetIcon(LPCSTR standardIcon) {
  return PL_GUARD(FALSE, [&]() -> BOOL {
    icon_ = LoadIconA(nullptr, standardIcon);
    iconSize_ = icon_ ? IconBitmapSize(icon_) : SIZE{0, 0};
    return icon_ != nullptr;
  });
}

BOOL TcxMsgBox::SetText(const char* text) {
  return PL_GUARD(FALSE, [&]() -> BOOL {
    text_ = text ? text : "";
    return TRUE;
  });
}

int TcxMsgBox::AddButton(const char* text, unsigned roles, int id) {
  return PL_GUARD(0, [&]() -> int {
    // IDOK and IDCANCEL are reserved because OnCommand treats them as Enter and Esc, not as
    // buttons, so such an id is refused with 0.
    if (id == IDOK || id == IDCANCEL) return 0;
    std::string label = text ? text : "";
    int newId = NextId(id);
    buttons_.push_back(Button{newId, label});
    // A later button with the same role replaces an earlier one.
    if (roles & Default) defaultId_ = newId;
    if (roles & Escape) escapeId_ = newId;
    return newId;
  });
}

int TcxMsgBox::AddCheckBox(const char* text, BOOL checked, int id) {
  return PL_GUARD(0, [&]() -> int {
    std::string label = text ? text : "";
    int newId = NextId(id);
    checkBoxes_.push_back(CheckBox{label, checked, newId});
    return newId;
  });
}

BOOL TcxMsgBox::GetCheckBox(size_t index) const {
  // An index out of range reads as unchecked. After the box ends, the value is the state that
  // EndThrough read from the control.
  return index < checkBoxes_.size() ? checkBoxes_[index].checked : FALSE;
}

int TcxMsgBox::ButtonIndex(int id) const {
  for (size_t i = 0; i < buttons_.size(); ++i)
    if (buttons_[i].id == id) return int(i);
  return -1;
}

INT_PTR TcxMsgBox::DoModal() {
  // The library must be in the process before OnInitDialog creates its RICHEDIT_CLASSA control.
  LoadRichEdit();
  std::vector<WORD> tmpl = BuildTemplate();
  // Enter, Esc and Ctrl+Break are decided here before the dialog manager sees them, whichever
  // control has the focus.
  HHOOK hook = SetWindowsHookExA(WH_MSGFILTER, &TcxMsgBox::KeyFilter, nullptr, GetCurrentThreadId());
  // Saving the outer box lets a box opened from inside another one hand the keys back when it
  // ends.
  outerBox_ = t_activeBox;
  t_activeBox = this;
  INT_PTR result = DoModalIndirect(parent_, reinterpret_cast<const DLGTEMPLATE*>(tmpl.data()));
  t_activeBox = outerBox_;
  if (hook) UnhookWindowsHookEx(hook);
  return result;
}

LRESULT CALLBACK TcxMsgBox::KeyFilter(int code, WPARAM wp, LPARAM lp) {
  if (code == MSGF_DIALOGBOX && t_activeBox && lp) {
    const MSG* msg = reinterpret_cast<const MSG*>(lp);
    // A true result swallows the message so the dialog manager never sees it; a fault in OnKey
    // reads as false, and the message goes on.
    if (PL_GUARD(false, [&] { return t_activeBox->OnKey(*msg); })) return 1;
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

bool TcxMsgBox::OnKey(const MSG& msg) {
  HWND box = hwnd();
  // Only key-down messages sent to this box or one of its controls are handled.
  if (!box || msg.message != WM_KEYDOWN || (msg.hwnd != box && !IsChild(box, msg.hwnd))) return false;
  switch (msg.wParam) {
    case VK_RETURN: {
      HWND focus = GetFocus();
      // A focused push button wins over the default one. A focused check box is not a button, so
      // Enter then presses the default.
      int focused = focus && IsChild(box, focus) ? ButtonIndex(GetDlgCtrlID(focus)) : -1;
      if (focused < 0) focused = ButtonIndex(defaultId_);
      if (focused >= 0) EndThrough(focused);
      // Enter is swallowed even when no button can take it, so the dialog manager never turns it
      // into IDOK.
      return true;
    }
    case VK_ESCAPE:
    // VK_CANCEL is the key code of Ctrl+Break. Without an escape button the key is swallowed and
    // the box stays open.
    case VK_CANCEL:
      if (escapeId_ != -1) EndThrough(ButtonIndex(escapeId_));
      return true;
  }
  return false;
}

void TcxMsgBox::EndThrough(int buttonIndex) {
  // An index of -1, which ButtonIndex gives for a missing escape or default button, ends nothing.
  if (buttonIndex < 0 || size_t(buttonIndex) >= buttons_.size()) return;
  // The check boxes are read while their controls still exist; GetCheckBox later reports these
  // saved states.
  for (CheckBox& box : checkBoxes_)
    box.checked = SendMessageA(Item(box.id), BM_GETCHECK, 0, 0) == BST_CHECKED;
  pressedIndex_ = buttonIndex;
  // DoModal returns the button's id, and PressedIndex gives its position in buttons_.
  EndDialog(buttons_[buttonIndex].id);
}

BOOL TcxMsgBox::OnCommand(WORD id, WORD code, HWND) {
  int index = ButtonIndex(id);
  // A button's id is matched first, so a click ends the box through that button.
  if (index >= 0 && code == BN_CLICKED) {
    EndThrough(index);
  } else if (id == IDCANCEL) {
    EndThrough(ButtonIndex(escapeId_));
  } else if (id == IDOK) {
    int focused = ButtonIndex(GetDlgCtrlID(GetFocus()));
    EndThrough(focused >= 0 ? focused : ButtonIndex(defaultId_));
  }
  return TRUE;
}

INT_PTR TcxMsgBox::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
      // The close box and Alt+F4 act as the escape button. Without one nothing happens, and
      // OnInitDialog has removed the close box in that case.
      EndThrough(ButtonIndex(escapeId_));
      return TRUE;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<const NMHDR*>(lp);
      if (hdr && hdr->idFrom == kTextId && hdr->code == EN_REQUESTRESIZE) {
        const RECT& rc = reinterpret_cast<const REQRESIZE*>(lp)->rc;
        // The rich edit reports the size its text needs. The notification arrives during
        // MeasureText's EM_REQUESTRESIZE send, so the value is ready when that send returns.
        reported_ = SIZE{rc.right - rc.left, rc.bottom - rc.top};
        return TRUE;
      }
      break;
    }
  }
  return CDialog::OnMessage(msg, wp, lp);
}

SIZE TcxMsgBox::MeasureText(HWND rich) {
  auto heightAt = [&](int width) {
    SetWindowPos(rich, nullptr, 0, 0, width, 1, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT format{0, 0, width, 1};
    SendMessageA(rich, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&format));
    // reported_ is reset first, so a width at which no notification arrives measures as 0 instead
    // of the previous width's result.
    reported_ = SIZE{0, 0};
    SendMessageA(rich, EM_REQUESTRESIZE, 0, 0);
    return reported_.cy;
  };
  // The narrowest width at which the text is no taller than at half the full-screen width.
  int high = GetSystemMetrics(SM_CXFULLSCREEN) / 2;
  int reference = heightAt(high);
  int low = 0;
  // Binary search in which high is always a width that meets the reference height. For example,
  // with high 640 and a reference of 48, a trial at 320 giving 64 lifts low to 321, while one
  // giving 48 lowers high to 320. The loop ends when low meets high.
  while (low < high) {
    int width = (low + high) / 2;
    if (heightAt(width) > reference) low = width + 1;
    else high = width;
  }
  // Measure again at the chosen width: the last trial may have been a rejected, narrower one.
  heightAt(low);
  // cx is the width the rich edit asked for at the chosen width, and Layout uses it as the text
  // width.
  return reported_;
}

BOOL TcxMsgBox::OnInitDialog() {
  HWND dlg = hwnd();
  // The template's own title is empty, so the caption comes from m_title, which the caller sets
  // before DoModal.
  SetWindowTextA(dlg, m_title.c_str());
  if (windowIcon_) {
    SendMessageA(dlg, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(windowIcon_));
    SendMessageA(dlg, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(windowIcon_));
  }
  SetForegroundWindow(dlg);
  HINSTANCE inst = CWindow::ModuleInstance();
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(dlg, WM_GETFONT, 0, 0));

  // Created at 1 by 1 pixels; MeasureText resizes it while measuring, and Layout places it.
  HWND rich = CreateWindowExA(0, RICHEDIT_CLASSA, "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, 0, 0, 1,
                              1, dlg, reinterpret_cast<HMENU>(kTextId), inst, nullptr);
  SIZE text{0, 0};
  if (rich) {
    SendMessageA(rich, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The background matches the dialog face, so the read-only text looks like a label.
    SendMessageA(rich, EM_SETBKGNDCOLOR, 0, GetSysColor(COLOR_BTNFACE));
    SetWindowTextA(rich, text_.c_str());
    // Without this mask the rich edit sends no EN_REQUESTRESIZE, and MeasureText would measure 0.
    SendMessageA(rich, EM_SETEVENTMASK, 0, ENM_REQUESTRESIZE);
    text = MeasureText(rich);
  }
  if (icon_) {
    HWND ctl = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_ICON, 0, 0, 0, 0, dlg,
                               reinterpret_cast<HMENU>(kIconId), inst, nullptr);
    SendMessageA(ctl, STM_SETICON, reinterpret_cast<WPARAM>(icon_), 0);
  }
  // Only the default button gets BS_DEFPUSHBUTTON.
  for (const Button& b : buttons_) {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (b.id == defaultId_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    HWND ctl = CreateWindowExA(0, "BUTTON", b.text.c_str(), style, 0, 0, 0, 0, dlg,
                               reinterpret_cast<HMENU>(INT_PTR(b.id)), inst, nullptr);
    SendMessageA(ctl, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  if (!checkBoxes_.empty()) {
    CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ, 0, 0, 0, 0, dlg,
                    reinterpret_cast<HMENU>(kLineId), inst, nullptr);
    for (const CheckBox& c : checkBoxes_) {
      HWND ctl = CreateWindowExA(0, "BUTTON", c.text.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
                                 0, 0, 0, 0, dlg, reinterpret_cast<HMENU>(INT_PTR(c.id)), inst, nullptr);
      SendMessageA(ctl, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      // The state the caller gave is shown here; checkBoxes_ keeps it until EndThrough reads the
      // control.
      SendMessageA(ctl, BM_SETCHECK, c.checked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
  // Layout runs only after all controls exist, since it finds them by id through Item.
  Layout(rich, text);

  // Without an escape button nothing but a button may end the box: no close box.
  if (escapeId_ == -1) {
    SetWindowLongA(dlg, GWL_STYLE, GetWindowLongA(dlg, GWL_STYLE) & ~WS_SYSMENU);
    // SWP_FRAMECHANGED makes the style change take effect on the frame.
    SetWindowPos(dlg, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  }
  if (HWND def = defaultId_ != -1 ? Item(defaultId_) : nullptr) {
    SendMessageA(dlg, DM_SETDEFID, WPARAM(defaultId_), 0);
    SetFocus(def);
    // FALSE tells the dialog manager that the focus was set here; TRUE lets it focus the first tab
    // stop instead.
    return FALSE;
  }
  return TRUE;
}

void TcxMsgBox::Layout(HWND rich, SIZE text) {
  HWND dlg = hwnd();
  Scale du(dlg);
  std::vector<const std::string*> texts;
  for (const Button& b : buttons_) texts.push_back(&b.text);
  SIZE button = LargestExtent(dlg, texts);
  // Every button gets the widest label's width, at least kMinButtonTextWidth, plus padding on both
  // sides. At 1500 pixels per 1000 units, a 15-pixel "OK" gives max(15, 36) + 2 * 10 = 56 pixels.
  button.cx = std::max<LONG>(button.cx, du.X(kMinButtonTextWidth)) + 2 * du.X(kButtonPadX);
  button.cy += 2 * du.Y(kButtonPadY);
  texts.clear();
  for (const CheckBox& c : checkBoxes_) texts.push_back(&c.text);
  SIZE check = LargestExtent(dlg, texts);
  // Room for the box glyph itself, or the text would be clipped.
  check.cx += du.X(kButtonPadX) + GetSystemMetrics(SM_CXMENUCHECK);
  check.cy += du.Y(kButtonPadY);

  const int count = int(buttons_.size());
  const int iconPart = icon_ ? iconSize_.cx + du.X(kIconGap) : 0;
  // Two such buttons with a 10-pixel gap make a row of 2 * 56 + 10 = 122 pixels; with no buttons
  // the row is 0.
  const int row = count * button.cx + std::max(count - 1, 0) * du.X(kButtonGap);
  // The client width fits the widest of three parts: the icon with the text, the button row, and
  // the check boxes.
  const int content = std::max({int(iconPart + text.cx), row, checkBoxes_.empty() ? 0 : int(check.cx)});
  const int clientW = du.X(kLeftMargin) + content + du.X(kRightMargin);
  // The buttons start below the taller of the text and the icon.
  const int upper = std::max<int>(text.cy, icon_ ? iconSize_.cy : 0);
  const int buttonsY = du.Y(kTopMargin) + upper + du.Y(kSectionGap);
  int clientH = buttonsY + button.cy + du.Y(kBottomMargin);
  // Check boxes add a section gap, a bottom margin and one row each below the buttons.
  if (!checkBoxes_.empty())
    clientH += du.Y(kSectionGap) + du.Y(kBottomMargin) + int(checkBoxes_.size()) * check.cy;

  // Window size for that client area, centred on the parent and kept on its monitor.
  RECT frame{0, 0, clientW, clientH};
  AdjustWindowRectEx(&frame, DWORD(GetWindowLongA(dlg, GWL_STYLE)), FALSE, DWORD(GetWindowLongA(dlg, GWL_EXSTYLE)));
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  RECT around{};
  // Without a usable parent rectangle (no parent, a failed query or a minimised parent), the box
  // is centred on the work area.
  if (!parent_ || !GetWindowRect(parent_, &around) || IsIconic(parent_))
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &around, 0);
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  GetMonitorInfoA(MonitorFromRect(&around, MONITOR_DEFAULTTOPRIMARY), &mi);
  int x = (around.left + around.right - w) / 2, y = (around.top + around.bottom - h) / 2;
  // The position is clamped into the monitor's work area, and when the box is wider than that area
  // the left edge wins. With a work area from 0 to 1024 and a width of 1100, x is max(0, min(x,
  // -76)) = 0.
  x = std::max<int>(mi.rcWork.left, std::min<int>(x, mi.rcWork.right - w));
  y = std::max<int>(mi.rcWork.top, std::min<int>(y, mi.rcWork.bottom - h));
  SetWindowPos(dlg, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);

  const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  // Item returns null when no icon was set, so the icon control is placed only when it exists.
  if (HWND icon = Item(kIconId))
    SetWindowPos(icon, nullptr, du.X(kLeftMargin), du.Y(kTopMargin), iconSize_.cx, iconSize_.cy, flags);
  if (rich) {
    const int areaLeft = du.X(kLeftMargin) + iconPart;
    const int areaWidth = clientW - du.X(kRightMargin) - areaLeft;
    // Two pixels are added to the measured width, and the control is centred in the area right of
    // the icon. The format rectangle is then reset to the final size after MeasureText's trials.
    const int textW = text.cx + 2;
    SetWindowPos(rich, nullptr, areaLeft + (areaWidth - textW) / 2, du.Y(kTopMargin), textW, text.cy, flags);
    RECT format{0, 0, textW, text.cy};
    SendMessageA(rich, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&format));
  }
  int bx = (clientW - row) / 2;
  for (const Button& b : buttons_) {
    SetWindowPos(Item(b.id), nullptr, bx, buttonsY, button.cx, button.cy, flags);
    bx += button.cx + du.X(kButtonGap);
  }
  if (checkBoxes_.empty()) return;
  const int lineY = buttonsY + button.cy + du.Y(kSectionGap);
  // The line and the check boxes are placed in fixed pixels, not in dialog units.
  SetWindowPos(Item(kLineId), nullptr, kLineInset, lineY, clientW - 2 * kLineInset, kLineHeight, flags);
  int cy = lineY + kLineHeight + kCheckBoxGap;
  for (const CheckBox& c : checkBoxes_) {
    SetWindowPos(Item(c.id), nullptr, kCheckBoxX, cy, check.cx, check.cy, flags);
    cy += check.cy;
  }
}

int ShowSilenceableWarning(HWND parent, HICON windowIcon, const char* valueName, const char* title,
                           LPCSTR standardIcon, const char* text, const std::vector<WarningButton>& buttons) {
  DWORD show = 1;
  {
    // The key is in its own block, so it is closed before the box is shown. A missing value leaves
    // show at 1, and the warning appears.
    CReg warnings(PL_REG_WARNINGS);
    warnings.ReadDword(valueName, show);
  }
  if (show == 0) return -1;
  TcxMsgBox box(parent);
  box.SetWindowIcon(windowIcon);
  if (title) box.m_title = title;
  if (standardIcon) box.SetIcon(standardIcon);
  box.SetText(text);
  for (const WarningButton& b : buttons) box.AddButton(b.text, b.roles);
  // Added last and as the only check box, so it is index 0 below.
  box.AddCheckBox("Do not show this message again", FALSE);
  // A failed box, or one ended without a button, returns -1 just as a silenced warning does, and
  // the check box is not stored.
  if (box.DoModal() == -1 || box.PressedIndex() < 0) return -1;
  // The warning is silenced only when a button was pressed with the box ticked; after 0 is
  // written, later calls return -1 at once.
  if (box.GetCheckBox(0)) CReg(PL_REG_WARNINGS).WriteDword(valueName, 0);
  return box.PressedIndex();
}

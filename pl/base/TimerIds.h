// The ids of the timers on the message-handler window, in one place so that no two components
// pick the same one. Timers of other windows (dialogs) keep their own local ids.
#pragma once
#include <windows.h>

constexpr UINT_PTR PL_TIMER_CHECK_SHELL = 100;      // the shell watch, every 5 s
constexpr UINT_PTR PL_TIMER_BLINK = 109;            // tray icons of desktops asking for attention
constexpr UINT_PTR PL_TIMER_DISPLAY_CHANGE = 110;   // one-shot recovery after a display change
constexpr UINT_PTR PL_TIMER_RESUME = 111;           // one-shot recovery after a resume
constexpr UINT_PTR PL_TIMER_WORKAREA_CHANGE = 112;  // one-shot recovery after a work-area change
constexpr UINT_PTR PL_TIMER_AUTOSTART_SCAN = 200;   // looks for the windows of started programs
constexpr UINT_PTR PL_TIMER_AUTOSTART_SLOT = 300;   // + slot (0-99): a started program's time limit

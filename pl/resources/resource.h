// Resource identifiers of pl.exe, grouped by resource.
#pragma once

// ---- Program icon and frame (also the default tray icon)
#define IDR_MAINFRAME 100
#define IDB_PRODUCT 130

// ---- About box
#define IDD_ABOUTBOX 100
#define IDC_ABOUT_VERSION 1000

// ---- QuickConfig start dialog
#define IDD_QUICKCONFIG 272
#define IDC_QC_OPTIONS 1001
#define IDC_QC_SHOWONSTART 1002
#define IDC_QC_VERSION 1003

// ---- Commands of the message-handler window
#define ID_APP_ABOUT 57664
#define ID_APP_EXIT 57665
#define ID_OPTIONS 32785
#define ID_ARRANGE 32786
#define ID_HELP_FILE 32787
#define ID_DESKTOP_FIRST 32771  // "Desktop 1" .. "Desktop 9": 32771-32779
#define ID_DESKTOP_LAST 32779

// ---- Password dialog
#define IDD_PASSWORD 247
#define IDC_PASSWORD_PROMPT 1010
#define IDC_PASSWORD_EDIT 1011

// ---- Switch-progress dialog and the icons of its rows (state icons 1-4, expand/collapse glyphs)
#define IDD_SWITCH_PROGRESS 299
#define IDC_PROGRESS_INFO 1020
#define IDC_PROGRESS_STATUS 1021
#define IDC_PROGRESS_BAR 1022
#define IDC_PROGRESS_LIST 1023
#define IDC_PROGRESS_ONLY_ERRORS 1024
#define IDI_ROW_PENDING 320
#define IDI_ROW_IN_PROGRESS 321
#define IDI_ROW_COMPLETE 322
#define IDI_ROW_FAILED 323
#define IDI_ROW_EXPAND 324
#define IDI_ROW_COLLAPSE 325

// ---- Window-failure dialog (a window does not answer)
#define IDD_WINDOW_FAILURE 251
#define IDC_WF_MESSAGE 1030
#define IDC_WF_WAIT 1031
#define IDC_WF_IGNORE 1032
#define IDC_WF_TERMINATE 1033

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

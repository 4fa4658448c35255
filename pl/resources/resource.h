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
#define ID_DESKTOP_CONFIGURE_FIRST 261  // "&Configure Desktop n": 261-269
#define ID_TRAY_CONTROLS 32840          // "&Show/Hide Tray Controls"
#define ID_CONTROL_MODE 138             // "&Compact/Extended Controls"
#define ID_PAGER_INFO 151               // "Show/Hide &Pager Control"
#define ID_CLOSE_MENU 32887             // "C&lose this Menu"
#define ID_MENU_DUMMY 32770             // placeholder of the "&Switch to" pop-up

// ---- Toolbar commands (also items of the control menu)
#define ID_TOOLBAR_LAYOUT 136
#define ID_TOOLBAR_ON_TOP 137
#define ID_TOOLBAR_FIX 139
#define ID_TOOLBAR_TEXT 145
#define ID_TOOLBAR_TRANSPARENT 148
#define ID_TOOLBAR_CAPTION 149
#define ID_TOOLBAR_SHOW 32821
#define ID_TOOLBAR_PREV 32819
#define ID_TOOLBAR_NEXT 32820

// ---- Control menu (tray and toolbar)
#define IDR_CONTROL_MENU 145

// ---- Tray and toolbar icons. Desktop icons 101-109 follow the program icon, so that icon index
// n of the executable (ExtractIconEx) is desktop n's icon.
#define IDI_DESKTOP_FIRST 101  // 101-109: desktop 1-9
#define IDI_PREV_DESKTOP 141
#define IDI_NEXT_DESKTOP 142
#define IDI_PREV_DESKTOP_PRESSED 143
#define IDI_NEXT_DESKTOP_PRESSED 144
#define IDI_ARRANGE 218
#define IDI_LOCK 254
#define IDI_CURRENT 262
#define IDI_ATTENTION 263
#define IDI_PREV_DESKTOP_VERTICAL 264
#define IDI_NEXT_DESKTOP_VERTICAL 265

// ---- AutoStartup monitor
#define IDD_AUTOSTARTUP_MONITOR 288
#define IDI_APPLICATION_GENERIC 207
#define IDC_AS_LIST 1165
#define IDC_AS_MESSAGE 1071
#define IDC_AS_ONLY_FAILURES 1090

// ---- Options dialog
#define IDD_OPTIONS 150
#define IDC_OPTIONS_RESET_WARNINGS 1073
#define IDC_OPTIONS_TREE 1074
#define IDC_OPTIONS_INFO 1075
#define ID_OPTIONS_APPLY 12321

// ---- Arrange window: dialog, its menu bar and the tree's context menus
#define IDD_ARRANGE 223
#define IDR_ARRANGE_MENU 224
#define IDR_ARRANGE_ITEM_MENU 205
#define IDR_ARRANGE_FOLDER_MENU 206
#define IDC_ARRANGE_TREE 105
#define IDI_UNRESPONSIVE_FOLDER 349
#define IDI_HIDDEN_SYSTEM_FOLDER 350
#define IDI_ICON_FOLDER 311       // a desktop's "Desktop Icons" folder
#define IDI_DESKTOP_ITEM 312      // a desktop icon shown without its own image
#define IDC_ARRANGE_EXTRACT_IMAGES 1190
#define IDC_ARRANGE_CLOSE 1037
#define IDC_ARRANGE_LINE 1103
#define IDC_ARRANGE_SELECTION 1025       // the tree's selection changed (WM_COMMAND to the dialog)
#define ID_ARRANGE_EXPAND_ALL 32884
#define ID_ARRANGE_REFRESH 32846
#define ID_ARRANGE_DESK_SWITCH 32825
#define ID_ARRANGE_DESK_RENAME 32827
#define ID_ARRANGE_DESK_PROPERTIES 32841
#define ID_ARRANGE_WINDOW_SWITCH 32842
#define ID_ARRANGE_MOVE_FIRST 106        // 106-114: move to desktop 1-9
#define ID_ARRANGE_COPY_FIRST 116        // 116-124: copy to desktop 1-9
#define ID_ARRANGE_GLOBAL 32868
#define ID_ARRANGE_HIDDEN 32876
#define ID_ARRANGE_SAME_POSITION 32885
#define ID_ARRANGE_CUT 32834
#define ID_ARRANGE_COPY 32833
#define ID_ARRANGE_PASTE 32835
#define ID_ARRANGE_REMOVE 32826
#define ID_ARRANGE_REMOVE_ALL 32832

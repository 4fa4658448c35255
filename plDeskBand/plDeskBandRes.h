// Resources of plDeskBand.dll (make_bitmaps.py draws both pictures).
#pragma once
#define IDB_LOCKED 102       // 64 x 64: a desktop behind a password
#define IDB_NOT_STARTED 103  // 236 x 47: the main program is not running

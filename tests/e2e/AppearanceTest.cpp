// Wallpaper and display mode per desktop, end to end: pl.exe switches between desktops whose
// wallpapers and display modes differ, checked by what Windows reports (the desktop wallpaper,
// EnumDisplaySettings) and by the copies and values pl.exe keeps. Both change global state: the
// original wallpaper and display mode are put back whatever happens.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "E2e.h"

namespace {

constexpr const char* kLog = "c:\\plurana-appearance.log";
constexpr const char* kPictures = "c:\\plurana-pictures";
constexpr const char* kInstall = "c:\\plurana-install";

// A small 24-bit bitmap of one colour.
void WriteBitmap(const std::string& path, BYTE r, BYTE g, BYTE b) {
  constexpr int kSide = 8;
  // 8 x 8 pixels of 3 bytes make 192 bytes; each row is 24 bytes, a multiple of 4, so the rows
  // need no padding and the file size is just the headers plus these bytes.
  const DWORD pixels = kSide * kSide * 3;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(file) + sizeof(info);
  file.bfSize = file.bfOffBits + pixels;
  info.biSize = sizeof(info);
  info.biWidth = info.biHeight = kSide;
  info.biPlanes = 1;
  info.biBitCount = 24;
  std::vector<BYTE> data;
  data.insert(data.end(), reinterpret_cast<BYTE*>(&file), reinterpret_cast<BYTE*>(&file) + sizeof(file));
  data.insert(data.end(), reinterpret_cast<BYTE*>(&info), reinterpret_cast<BYTE*>(&info) + sizeof(info));
  // Each pixel is written blue, green, red, the byte order of a 24-bit bitmap.
  for (int i = 0; i < kSide * kSide; ++i) data.insert(data.end(), {b, g, r});
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(h, data.data(), DWORD(data.size()), &written, nullptr);
  CloseHandle(h);
}

// For copy1_ this gives "c:\plurana-install\Wallpaper"; a path without a backslash comes back
// whole, since find_last_of then returns npos.
std::string Folder(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

// The desktop wallpaper as the system keeps it for every program.
std::string SystemWallpaper() {
  HKEY key = nullptr;
  char value[MAX_PATH + 1] = {};
  // The buffer is zeroed and one byte longer than the size passed, so the text stays terminated
  // even when the stored value fills the whole size; a missing key or value gives an empty string.
  DWORD size = MAX_PATH, type = 0;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key) == ERROR_SUCCESS) {
    RegQueryValueExA(key, "Wallpaper", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
  }
  return value;
}

// The wallpaper as a program started now sees it (SPI_GETDESKWALLPAPER; a running program may
// answer from its own cache).
std::string SpiWallpaper() {
  const char* file = "c:\\plurana-wallpaper.txt";
  // Deleting the file first keeps an answer left by an earlier run from being read as this one's.
  DeleteFileA(file);
  plt::Process reader("\"" + plt::BinPath(PLTA_EXE) + "\" --wallpaper " + file, false);
  reader.WaitExit(10000);
  std::string path = plt::ReadFileText(file);
  DeleteFileA(file);
  return path;
}

void SetWallpaper(const std::string& path) {
  // SPIF_UPDATEINIFILE writes the choice to the user profile, which is where SystemWallpaper reads
  // it back.
  SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(path.c_str()), SPIF_UPDATEINIFILE);
}

// Level 4 of the log asks at start-up whether to keep it.
void AnswerDebugBox() { plt::AnswerBox("Plurana - Debug Logging", "OK", 0); }

std::string FileText(const std::string& path) { return plt::ReadFileText(path.c_str()); }

std::string DesktopValue(int desktop, const char* name) {
  std::string value;
  plt::GetString(("Settings\\Desktop" + std::to_string(desktop)).c_str(), name, &value);
  return value;
}

class Wallpaper : public testing::Test {
 protected:
  void SetUp() override {
    // Recorded before anything changes, so that TearDown can put back the user's own wallpaper.
    original_ = SystemWallpaper();
    Configure();
    CreateDirectoryA(kPictures, nullptr);
    CreateDirectoryA(kInstall, nullptr);
    WriteBitmap(red_, 255, 0, 0);
    WriteBitmap(blue_, 0, 0, 255);
  }
  // Static so that a test looping over cases can reset the stored state and the log before each
  // case.
  static void Configure() {
    plt::ResetStoredState();
    DeleteFileA(kLog);
    plt::SetString("Settings", "DebugFile", kLog);
    plt::SetDword("Settings", "DebugLevel", 3);
    plt::SetDword("Settings", "EnableScreenSettings", 0);
    plt::SetString("", "InstallDir", kInstall);
  }
  void TearDown() override {
    SetWallpaper(original_);
    for (const std::string& f : {red_, blue_, copy1_, copy2_}) DeleteFileA(f.c_str());
    // The folder that pl.exe writes its copies into must be removed after the copies and before
    // kInstall, as a directory is only removed once it is empty.
    RemoveDirectoryA(Folder(copy1_).c_str());
    RemoveDirectoryA(kInstall);
    RemoveDirectoryA(kPictures);
    DeleteFileA(kLog);
  }

  std::string original_;
  const std::string red_ = std::string(kPictures) + "\\red.bmp";
  const std::string blue_ = std::string(kPictures) + "\\blue.bmp";
  const std::string copy1_ = std::string(kInstall) + "\\Wallpaper\\Desktop1.bmp";
  const std::string copy2_ = std::string(kInstall) + "\\Wallpaper\\Desktop2.bmp";
};

TEST_F(Wallpaper, EachDesktopGetsItsOwnPictureBackAndTheStartOneReturnsAtShutdown) {
  SetWallpaper(red_);
  {
    plt::Plurana pl;
    ASSERT_TRUE(pl.Started());
    ASSERT_TRUE(e2e::SwitchTo(2));
    // Desktop 2 has none of its own yet: the start-up picture stays.
    EXPECT_EQ(SystemWallpaper(), red_);
    // The new picture is set while desktop 2 is current, so it is the one pl.exe is expected to
    // keep for desktop 2.
    SetWallpaper(blue_);  // the user picks another picture on desktop 2

    struct Step { int desktop; std::string shown; };
    // Switching 1, 2, 1 checks that each desktop shows pl.exe's copy of its own picture, not the
    // user's file, and that the change survives more than one round trip.
    for (const Step& step : {Step{1, copy1_}, Step{2, copy2_}, Step{1, copy1_}}) {
      ASSERT_TRUE(e2e::SwitchTo(step.desktop));
      EXPECT_EQ(SystemWallpaper(), step.shown) << "on desktop " << step.desktop;
      EXPECT_EQ(SpiWallpaper(), step.shown) << "on desktop " << step.desktop;
    }
    EXPECT_EQ(FileText(copy1_), FileText(red_)) << "desktop 1 keeps a copy of the red picture";
    EXPECT_EQ(FileText(copy2_), FileText(blue_)) << "desktop 2 keeps a copy of the blue picture";
    ASSERT_TRUE(pl.Close());
  }
  EXPECT_EQ(SystemWallpaper(), red_) << "the start-up picture is back";
  EXPECT_EQ(DesktopValue(1, "Wallpaper"), copy1_);
  EXPECT_EQ(DesktopValue(2, "Wallpaper"), copy2_);
  // Desktop 3 was never visited, so it keeps the stored "(None)".
  EXPECT_EQ(DesktopValue(3, "Wallpaper"), "(None)");
}

TEST_F(Wallpaper, APictureThatCannotBeShownGivesTheWarningAndTheSwitchGoesOn) {
  struct Case { const char* name; bool exists; };
  // A file that does not exist and one whose contents are not a picture must both give the
  // warning.
  for (const Case& c : {Case{"missing", false}, Case{"damaged", true}}) {
    SCOPED_TRACE(c.name);
    // Configure runs again for each case, so the log searched below holds only this case's lines.
    Configure();
    const std::string bad = std::string(kPictures) + "\\bad.bmp";
    DeleteFileA(bad.c_str());
    if (c.exists) {
      HANDLE h = CreateFileA(bad.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      DWORD written = 0;
      // 13 is the length of "not a picture", without its terminator.
      WriteFile(h, "not a picture", 13, &written, nullptr);
      CloseHandle(h);
    }
    plt::SetString("Settings\\Desktop2", "Wallpaper", bad);
    SetWallpaper(red_);
    plt::Plurana pl;
    ASSERT_TRUE(pl.Started());
    // The switch is only requested here, so the warning box can be answered before the test waits
    // for desktop 2 to become current.
    e2e::RequestSwitch(2);
    EXPECT_TRUE(plt::AnswerBox("Plurana - Wallpaper", "OK", 20000)) << "the wallpaper warning";
    ASSERT_TRUE(e2e::WaitCurrent(2)) << "the switch goes on";
    EXPECT_EQ(SystemWallpaper(), red_) << "the picture in force stays";
    EXPECT_NE(plt::ReadFileText(kLog).find("cannot be read"), std::string::npos);
    ASSERT_TRUE(pl.Close());
    DeleteFileA(bad.c_str());
  }
}

// The original display mode, put back when the test ends.
class DisplayMode : public e2e::Session {
 protected:
  DisplayMode() : Session(kLog) {}
  void SetUp() override {
    original_.dmSize = sizeof(original_);
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &original_));
    Session::SetUp();
    // Level 4 is why each pl.exe below is started with AnswerDebugBox.
    EnableLog(4);
    // With the wallpaper feature off, only display modes change during these tests.
    plt::SetDword("Settings", "EnableWallpaper", 0);
  }
  void TearDown() override {
    DEVMODEA now{};
    now.dmSize = sizeof(now);
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &now);
    // The mode is only put back when the size differs; only depth, width and height are marked as
    // fields to apply.
    if (now.dmPelsWidth != original_.dmPelsWidth || now.dmPelsHeight != original_.dmPelsHeight) {
      original_.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
      ChangeDisplaySettingsA(&original_, CDS_UPDATEREGISTRY);
    }
    DeleteFileA(kLog);
  }

  // Another mode the display offers, with the same colour depth.
  bool OtherMode(DEVMODEA& other) const {
    // Takes the first listed mode with the same colour depth that is smaller in both directions
    // and at least 800 wide, e.g. 800x600 for 1024x768; false when the list runs out without one.
    for (DWORD i = 0;; ++i) {
      DEVMODEA m{};
      m.dmSize = sizeof(m);
      if (!EnumDisplaySettingsA(nullptr, i, &m)) return false;
      if (m.dmBitsPerPel == original_.dmBitsPerPel && m.dmPelsWidth < original_.dmPelsWidth &&
          m.dmPelsHeight < original_.dmPelsHeight && m.dmPelsWidth >= 800) {
        other = m;
        return true;
      }
    }
  }

  static void StoreMode(int desktop, const DEVMODEA& m) {
    std::string key = "Settings\\Desktop" + std::to_string(desktop);
    plt::SetDword(key.c_str(), "ScreenBitDepth", m.dmBitsPerPel);
    plt::SetDword(key.c_str(), "ScreenWidth", m.dmPelsWidth);
    plt::SetDword(key.c_str(), "ScreenHeight", m.dmPelsHeight);
    plt::SetDword(key.c_str(), "ScreenFlags", m.dmDisplayFlags);
    plt::SetDword(key.c_str(), "ScreenFrequency", m.dmDisplayFrequency);
  }

  static SIZE Current() {
    DEVMODEA m{};
    m.dmSize = sizeof(m);
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &m);
    return SIZE{LONG(m.dmPelsWidth), LONG(m.dmPelsHeight)};
  }

  // Compares width and height only; a failure reads, for instance, "800x600 instead of 1024x768".
  static ::testing::AssertionResult Is(SIZE size, const DEVMODEA& mode) {
    if (DWORD(size.cx) == mode.dmPelsWidth && DWORD(size.cy) == mode.dmPelsHeight)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << size.cx << "x" << size.cy << " instead of " << mode.dmPelsWidth
                                         << "x" << mode.dmPelsHeight;
  }

  DEVMODEA original_{};
};

TEST_F(DisplayMode, EnteringADesktopAppliesItsModeAndLeavingItRestoresTheOther) {
  // A change of mode goes through the X server and every window: slow on a loaded machine.
  constexpr DWORD kModeSwitchMs = 60000;
  DEVMODEA other{};
  ASSERT_TRUE(OtherMode(other)) << "the display offers a second mode";
  // Only desktop 2 gets a stored mode; desktop 1 gets its own only when it is left.
  StoreMode(2, other);
  {
    plt::Plurana pl("", false, AnswerDebugBox);
    ASSERT_TRUE(pl.Started());
    EXPECT_TRUE(Is(Current(), original_)) << "desktop 1 has no mode of its own";
    ASSERT_TRUE(e2e::SwitchTo(2, kModeSwitchMs));
    EXPECT_TRUE(Is(Current(), other)) << "desktop 2's mode";
    ASSERT_TRUE(e2e::SwitchTo(1, kModeSwitchMs));
    // Returning to desktop 1 must restore the mode pl.exe recorded when it left desktop 1, here
    // the original one.
    EXPECT_TRUE(Is(Current(), original_)) << "desktop 1's mode, recorded when it was left";
    ASSERT_TRUE(e2e::SwitchTo(2, kModeSwitchMs));
    EXPECT_TRUE(Is(Current(), other));
    ASSERT_TRUE(pl.Close(kModeSwitchMs));
  }
  EXPECT_TRUE(Is(Current(), original_)) << "the start-up mode returns at shutdown";
  DWORD width = 0;
  // The mode recorded for desktop 1 must still be stored after shutdown, with the original width.
  EXPECT_TRUE(plt::GetDword("Settings\\Desktop1", "ScreenWidth", &width));
  EXPECT_EQ(width, original_.dmPelsWidth) << "desktop 1's recorded mode is kept";
}

TEST_F(DisplayMode, AModeTheDisplayCannotDoIsRefusedAndNothingChanges) {
  DEVMODEA impossible = original_;
  // A width and height the display does not offer; every other field is copied from the current
  // mode.
  impossible.dmPelsWidth = 1234;
  impossible.dmPelsHeight = 567;
  StoreMode(2, impossible);
  plt::Plurana pl("", false, AnswerDebugBox);
  ASSERT_TRUE(pl.Started());
  ASSERT_TRUE(e2e::SwitchTo(2)) << "the switch goes on";
  EXPECT_TRUE(Is(Current(), original_));
  // The refused change must show in the log, while the mode itself stays as it was.
  EXPECT_NE(plt::ReadFileText(kLog).find("ChangeDisplaySettings failed, response"), std::string::npos);
  ASSERT_TRUE(pl.Close());
  EXPECT_TRUE(Is(Current(), original_));
}

TEST_F(DisplayMode, DesktopsWithTheSameModeNeverChangeIt) {
  StoreMode(1, original_);
  StoreMode(2, original_);
  plt::Plurana pl("", false, AnswerDebugBox);
  ASSERT_TRUE(pl.Started());
  ASSERT_TRUE(e2e::SwitchTo(2));
  ASSERT_TRUE(e2e::SwitchTo(1));
  std::string log = plt::ReadFileText(kLog);
  EXPECT_NE(log.find("(Identical screen settings)"), std::string::npos);
  // When both desktops store the original mode, pl.exe must decide the settings are identical and
  // never set a mode.
  EXPECT_EQ(log.find("Set settings for desktop"), std::string::npos) << "no mode was set";
  ASSERT_TRUE(pl.Close());
}

}  // namespace

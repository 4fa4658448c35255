// The name of a desktop's wallpaper copy: the desktop's number and the extension of the picture's
// file name, whatever the folders around it are called.
#include <gtest/gtest.h>
#include "PLWallpaper.h"

TEST(WallpaperCopyName, TakesTheExtensionOfTheFileNameOnly) {
  struct Case { int desktop; const char* source; const char* copy; };
  const Case cases[] = {
      {0, "c:\\pictures\\sea.bmp", "c:\\pl\\Wallpaper\\Desktop1.bmp"},
      {8, "c:\\pictures\\sea.large.jpg", "c:\\pl\\Wallpaper\\Desktop9.jpg"},
      {1, "c:\\pictures\\sea", "c:\\pl\\Wallpaper\\Desktop2"},
      {2, "c:\\my.pictures\\sea", "c:\\pl\\Wallpaper\\Desktop3"},
      {3, "sea.gif", "c:\\pl\\Wallpaper\\Desktop4.gif"},
  };
  for (const Case& c : cases) EXPECT_EQ(WallpaperCopyName("c:\\pl\\Wallpaper", c.desktop, c.source), c.copy) << c.source;
}


// Desktop titles for the submenus, read from the hooks library's shared section.
#pragma once
#include <string>

// The title of desktop index (0-based), or "" when plHooks.dll or its entry point is missing.
std::string GetDesktopTitle(int index);

# The settings component of pl.exe: registry layout, defaults, load and save, hotkey values.
# Included from pl/CMakeLists.txt.
add_library(plsettings STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HotKeys.cpp)
target_include_directories(plsettings PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(plsettings PUBLIC plcommon)

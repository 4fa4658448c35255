# The product version lives in the project() call of the top-level CMakeLists.txt and nowhere else:
# plVersion.h carries it to the sources and resources, pl_version_resource() gives every binary its
# version resource, and the setup program is named after it.
set(PL_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
set(PL_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/plVersion.h.in ${PL_GENERATED_DIR}/plVersion.h @ONLY)
include_directories(${PL_GENERATED_DIR})

# Adds a VERSIONINFO resource to target: description is the file's description, the file name is
# the target's output name.
function(pl_version_resource target description)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(PL_FILE_NAME "${target}.exe")
    set(PL_FILE_TYPE "VFT_APP")
  else()
    set(PL_FILE_NAME "${target}.dll")
    set(PL_FILE_TYPE "VFT_DLL")
  endif()
  set(PL_FILE_DESCRIPTION "${description}")
  set(rc ${PL_GENERATED_DIR}/${target}_version.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

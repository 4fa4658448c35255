# The binaries that are installed carry no debug sections: Wine reads every section of a PE file
# whose sections are not page-aligned into private memory, so the DWARF data of a RelWithDebInfo
# build (about 11 MB for pl.exe, and more in every process that plHooks.dll is loaded into) would
# stay resident for the program's life. It moves to <file>.debug beside the binary, which the file
# names in its .gnu_debuglink section, so gdb and objdump still find it.
function(pl_split_debug_info target)
  if(NOT CMAKE_OBJCOPY)
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug
            $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()

# Dormalux.scr: a PE32 GUI program for i386 that the 9x family loads too (subsystem 4.0), with its
# own entry and no C runtime: it imports from the system's modules alone. No time stamp in the
# header, so that one commit always gives the same bytes; the linker's checksum then covers those.
add_executable(Dormalux WIN32 host/NoCrt.cpp $<TARGET_OBJECTS:dormalux_resources>)
set_target_properties(Dormalux PROPERTIES SUFFIX .scr OUTPUT_NAME Dormalux)
target_link_libraries(Dormalux PRIVATE dormalux)
target_link_options(Dormalux PRIVATE
  -nostdlib -nostartfiles -static -s
  -Wl,--no-insert-timestamp
  -Wl,-e,_SaverEntry
  -Wl,--subsystem,windows:4.0
  -Wl,--major-os-version,4 -Wl,--minor-os-version,0
  -Wl,--gc-sections)
target_link_libraries(Dormalux PRIVATE -Wl,--start-group dormalux gcc kernel32 user32 gdi32 advapi32 shell32 -Wl,--end-group)

# The same sources give the same bytes in another build folder (tools/reproduce builds only the
# program there).
add_test(NAME reproducible_build
         COMMAND ${PROJECT_SOURCE_DIR}/tools/reproduce -B ${CMAKE_BINARY_DIR}/reproduce
                 $<TARGET_FILE:Dormalux> -DDORMALUX_HOME_PAGE=${DORMALUX_HOME_PAGE})
set_tests_properties(reproducible_build PROPERTIES TIMEOUT 300 LABELS build)

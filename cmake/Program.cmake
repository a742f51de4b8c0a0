# Dormalux.scr: a PE32 GUI program for i386 that the 9x family loads too (subsystem 4.0), with its
# own entry and no C runtime: it imports from the system's modules alone.
add_executable(Dormalux WIN32 host/NoCrt.cpp $<TARGET_OBJECTS:dormalux_resources>)
set_target_properties(Dormalux PROPERTIES SUFFIX .scr OUTPUT_NAME Dormalux)
target_link_libraries(Dormalux PRIVATE dormalux)
target_link_options(Dormalux PRIVATE
  -nostdlib -nostartfiles -static -s
  -Wl,-e,_SaverEntry
  -Wl,--subsystem,windows:4.0
  -Wl,--major-os-version,4 -Wl,--minor-os-version,0
  -Wl,--gc-sections)
target_link_libraries(Dormalux PRIVATE -Wl,--start-group dormalux gcc kernel32 user32 gdi32 advapi32 shell32 -Wl,--end-group)

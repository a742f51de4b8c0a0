# Flags for everything built for Windows.
add_compile_definitions(WINVER=0x0500 _WIN32_WINNT=0x0500 WIN32_LEAN_AND_MEAN NOMINMAX)

# Code that goes into Dormalux.scr: no exceptions, no RTTI, no C runtime behind it.
# Test programs link the same libraries; they bring the C runtime themselves.
add_library(dormalux_shipped INTERFACE)
target_compile_options(dormalux_shipped INTERFACE
  -fno-exceptions -fno-rtti -fno-threadsafe-statics
  -fno-asynchronous-unwind-tables -fno-stack-protector
  # Block copies and fills call host/NoCrt.cpp rather than a string instruction at every site,
  # whose start-up costs more than the short runs that the image decoders fill.
  -mstringop-strategy=libcall)
target_link_libraries(dormalux_shipped INTERFACE dormalux_warnings)
target_include_directories(dormalux_shipped INTERFACE ${PROJECT_SOURCE_DIR})

# A GoogleTest program for Windows and its test under Wine (cmake/WineTest.cmake): statically
# linked, so that Wine needs no MinGW DLL. Each carries the watch on exceptions
# (tests/support/FaultWatch.h), and passes only for the right reason: at least one test ran,
# GoogleTest's closing summary shows no failure, the exit status is 0, and no exception came that
# the test did not plant (tests/support/gtest-verdict).
function(dormalux_wine_test name)
  cmake_parse_arguments(arg "" "TIMEOUT" "SOURCES;LIBS;ARGS;LABELS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} dormalux_faultwatch)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_options(${name} PRIVATE -static)
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 300)
  endif()
  dormalux_add_wine_test(${name} TIMEOUT ${arg_TIMEOUT} LABELS ${arg_LABELS}
                         COMMAND ${DORMALUX_GTEST_VERDICT} wine $<TARGET_FILE:${name}> ${arg_ARGS})
endfunction()

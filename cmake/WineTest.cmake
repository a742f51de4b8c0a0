# How a test runs under Wine, in both builds: inside tests/support/winenv, which gives it a Wine
# prefix, an X display and the folder build/wine/NAME of its own, and ends them with the test.
#
#   dormalux_add_wine_test(NAME [WIN64] [TIMEOUT SECONDS] [LABELS LABEL...] COMMAND COMMAND...)
#
# WIN64 runs it in a 64-bit prefix, copied from a template of its own. The time limit is 120 s
# unless given; the label "wine" comes with the others.
set(DORMALUX_WINENV ${PROJECT_SOURCE_DIR}/tests/support/winenv)
# The verdict on a GoogleTest program: it passes only for the right reason.
set(DORMALUX_GTEST_VERDICT ${PROJECT_SOURCE_DIR}/tests/support/gtest-verdict)

function(dormalux_add_wine_test name)
  cmake_parse_arguments(arg "WIN64" "TIMEOUT" "LABELS;COMMAND" ${ARGN})
  if(NOT arg_COMMAND)
    message(FATAL_ERROR "dormalux_add_wine_test(${name}): no COMMAND")
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 120)
  endif()
  add_test(NAME ${name} COMMAND ${DORMALUX_WINENV} ${CMAKE_BINARY_DIR}/wine/${name} -- ${arg_COMMAND})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_TIMEOUT} LABELS "wine;${arg_LABELS}")
  if(arg_WIN64)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT DORMALUX_WINEARCH=win64)
  endif()
endfunction()

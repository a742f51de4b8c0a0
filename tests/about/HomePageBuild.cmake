# cmake -DSOURCE=... -DBUILD=... -DCTEST=... -P HomePageBuild.cmake
# Configures the mingw-i686 preset into BUILD with home pages that a user might give: addresses with
# a quote, a backslash, a control character or a byte beyond ASCII must be refused at configure time,
# saying why; one with ";", "&", "%", "#" and "?" must build, and the about box's tests must find it,
# byte for byte, in what the click opens and in the built Dormalux.scr.
set(page "https://a.example/dormalux/?x=1;y=2&z=%41#top")

function(configure_with address result_var output_var)
  execute_process(COMMAND ${CMAKE_COMMAND} --preset mingw-i686 -B ${BUILD} "-DDORMALUX_HOME_PAGE=${address}"
                  WORKING_DIRECTORY ${SOURCE} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

# Each refused address, and the reason its refusal must give.
set(no_quotes "DORMALUX_HOME_PAGE must be a web address without quotes")
set(ascii "DORMALUX_HOME_PAGE must be a web address in ASCII")
set(refusals
  "https://a.example/\"x" no_quotes
  "https://a.example/\\x" no_quotes
  "https://a.example/\tx" no_quotes
  "https://a.example/café" ascii)
list(LENGTH refusals count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET refusals ${i} refused)
  list(GET refusals ${j} reason)
  configure_with("${refused}" result output)
  if(result EQUAL 0)
    message(FATAL_ERROR "configuring with the home page '${refused}' succeeded")
  endif()
  if(NOT output MATCHES "${${reason}}")
    message(FATAL_ERROR "the refusal of '${refused}' does not say why ('${${reason}}'):\n${output}")
  endif()
endforeach()
message(STATUS "refused: a quote, a backslash, a tab, a byte above 0x7F")

configure_with("${page}" result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring with the home page '${page}' failed:\n${output}")
endif()
file(READ ${BUILD}/about/home-page.txt kept)
if(NOT kept STREQUAL page)
  message(FATAL_ERROR "the build keeps the home page as '${kept}', not '${page}'")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} -j 4 --target Dormalux about_dialog_tests
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building with the home page '${page}' failed:\n${output}")
endif()
message(STATUS "built Dormalux.scr with ${page}")

execute_process(COMMAND ${CTEST} --test-dir ${BUILD} -R "^about_dialog_tests$" --no-tests=error
                        --output-on-failure
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
message(STATUS "${output}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the about box's tests fail with the home page '${page}'")
endif()

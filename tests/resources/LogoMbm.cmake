# cmake -DMBMTOOL=... -DSOURCE_DIR=... -DWORK_DIR=... -P LogoMbm.cmake
# The committed logo.mbm must be exactly what mbmtool makes of the committed logo.png, with the
# options that resources/DrawLogo.sh uses.
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(
  COMMAND ${MBMTOOL} encode ${SOURCE_DIR}/resources/logo.png ${WORK_DIR}/logo.mbm --kind 2 --compression 3
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "mbmtool cannot encode resources/logo.png (${status})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/logo.mbm ${SOURCE_DIR}/resources/logo.mbm
                RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "resources/logo.mbm is not what mbmtool makes of resources/logo.png: "
                      "run resources/DrawLogo.sh with mbmtool, or encode logo.png again")
endif()
message(STATUS "resources/logo.mbm is mbmtool's encoding of resources/logo.png")

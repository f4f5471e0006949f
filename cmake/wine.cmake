# Running the cross-built programs and tests under Wine: every run goes
# through build/<preset>/wine-run, which keeps the Wine prefix inside the
# build folder and quiet.  The prefix is made here, once, so that tests run
# in parallel do not race to create it.
find_program(VEXA_WINE wine REQUIRED)
set(VEXA_WINEPREFIX ${PROJECT_BINARY_DIR}/wineprefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${PROJECT_BINARY_DIR}/wine-run
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
  @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run)
if(NOT EXISTS ${VEXA_WINEPREFIX}/system.reg)
  message(STATUS "creating the Wine prefix ${VEXA_WINEPREFIX}")
  execute_process(COMMAND ${PROJECT_BINARY_DIR}/wine-run --init RESULT_VARIABLE wine_rc)
  if(NOT wine_rc EQUAL 0)
    message(FATAL_ERROR "cannot create the Wine prefix ${VEXA_WINEPREFIX}")
  endif()
endif()

# The Windows programs under Wine, started through the build's wine-run from
# a bare environment (no locale at all, then the C locale): a file name that
# is not ASCII arrives whole, both as a file to read and as one to create.
#   cmake -DWINE_RUN=... -DBIN_DIR=... -DSAMPLES=... -DWORK=... -P wine_run_locale.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY_FILE ${SAMPLES}/face48.vxa ${WORK}/顔.vxa)
file(COPY_FILE ${SAMPLES}/house32.txt ${WORK}/house.txt)

function(same_bytes got want what)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${got} ${want} RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${what}: ${got} is not ${want}")
  endif()
endfunction()

foreach(caller "" "LC_ALL=C" "LANG=C")
  set(env env -i HOME=$ENV{HOME} PATH=$ENV{PATH} ${caller})
  # Into files: a Wine server that the run starts keeps pipes open after it.
  execute_process(COMMAND ${env} ${WINE_RUN} ${BIN_DIR}/vexadump.exe 顔.vxa
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_FILE ${WORK}/out.txt ERROR_FILE ${WORK}/err.txt)
  file(READ ${WORK}/err.txt err)
  if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "environment [${caller}]: vexadump.exe 顔.vxa: status ${rc}, ${err}")
  endif()
  same_bytes(${WORK}/out.txt ${SAMPLES}/face48.txt "environment [${caller}]: vexadump.exe 顔.vxa")

  file(REMOVE ${WORK}/家.vxa)
  execute_process(COMMAND ${env} ${WINE_RUN} ${BIN_DIR}/txt2vexa.exe house.txt 家.vxa
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_FILE ${WORK}/out.txt ERROR_FILE ${WORK}/err.txt)
  file(READ ${WORK}/out.txt out)
  file(READ ${WORK}/err.txt err)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/家.vxa)
    file(GLOB made RELATIVE ${WORK} ${WORK}/*)
    message(FATAL_ERROR "environment [${caller}]: txt2vexa.exe house.txt 家.vxa: status ${rc}, ${out}${err}; "
      "the folder holds ${made}")
  endif()
  same_bytes(${WORK}/家.vxa ${SAMPLES}/house32.vxa "environment [${caller}]: txt2vexa.exe house.txt 家.vxa")
endforeach()
message(STATUS "non-ASCII names arrive whole from every environment")

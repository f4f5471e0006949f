# Installs the library (component "dev") with DESTDIR into WORK/stage, builds
# the consumer against it with find_package(vexa) and with pkg-config, and
# checks what each prints for the samples.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    list(JOIN ARGN " " cmd)
    message(FATAL_ERROR "failed (${rc}): ${cmd}\n${out}\n${err}")
  endif()
  set(run_out "${out}" PARENT_SCOPE)
endfunction()

# Runs a built consumer and checks its status, and its standard output and
# error against files, byte for byte (file(READ) would drop the CRs).
function(expect program args status want_out want_err)
  execute_process(COMMAND ${program} ${args} RESULT_VARIABLE rc
    OUTPUT_FILE ${WORK}/out ERROR_FILE ${WORK}/err)
  file(WRITE ${WORK}/want_err "${want_err}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/out ${want_out} RESULT_VARIABLE out_differs)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/err ${WORK}/want_err RESULT_VARIABLE err_differs)
  if(NOT rc STREQUAL status OR out_differs OR err_differs)
    file(READ ${WORK}/out out)
    file(READ ${WORK}/err err)
    message(FATAL_ERROR "${program} ${args}: status ${rc} (want ${status})\n"
      "stdout (want ${want_out}):\n${out}\nstderr: [${err}] want [${want_err}]")
  endif()
endfunction()

function(check_consumer program)
  expect(${program} "${SAMPLES}/face48.vxa" 0 ${SAMPLES}/face48.txt "")
  expect(${program} "${SAMPLES}/vexa64x24.vxa" 0 ${SAMPLES}/vexa64x24.txt "")
  expect(${program} "-r;${SAMPLES}/house32.vxa" 0 ${WORK}/house32-reversed.txt "")
  file(WRITE ${WORK}/empty "")
  expect(${program} "${WORK}/missing.vxa" 2 ${WORK}/empty "cannot open ${WORK}/missing.vxa\r\n")
  message(STATUS "${program}: prints the samples")
endfunction()

# Runs the order program with its standard output through a pipe: the
# caller's printf lines and the library's prints (CR LF) in call order on
# both streams.
function(check_order program)
  set(missing ${WORK}/no/such.vxa)
  set(picture ${SAMPLES}/house32.vxa)
  execute_process(COMMAND ${program} ${picture} ${missing} COMMAND cat
    RESULTS_VARIABLE rcs OUTPUT_FILE ${WORK}/order-out ERROR_FILE ${WORK}/order-err)
  file(WRITE ${WORK}/order-1 "printf before the picture\n")
  file(WRITE ${WORK}/order-2 "printf after the picture\n"
    "Size      =  256\r\nHeight    =   32\r\nWidth     =   32\r\nreserse_f =    0\r\n"
    "printf after vexa_info\n"
    "--- Program ---\r\n    ${program}\r\n--- Option  ---\r\n--- Param   ---\r\n"
    " 1: ${picture}\r\n 2: ${missing}\r\n"
    "printf after args_dump\n"
    "plat_printf\r\n"
    "printf at the end\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${WORK}/order-1 ${SAMPLES}/house32.txt ${WORK}/order-2
    OUTPUT_FILE ${WORK}/order-want-out)
  file(WRITE ${WORK}/order-want-err
    "fprintf before vexa_load\ncannot open ${missing}\r\n"
    "fprintf before vexa_load_text\ncannot open ${missing}\r\n"
    "fprintf before vexa_save\ncannot open ${missing}\r\n"
    "fprintf before screen_text_prepare\ntext is not UTF-8 at byte 1\r\n"
    "fprintf at the end\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/order-out ${WORK}/order-want-out
    RESULT_VARIABLE out_differs)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/order-err ${WORK}/order-want-err
    RESULT_VARIABLE err_differs)
  if(NOT rcs STREQUAL "0;0" OR out_differs OR err_differs)
    file(READ ${WORK}/order-out out)
    file(READ ${WORK}/order-err err)
    message(FATAL_ERROR "${program}: statuses ${rcs} (want 0;0)\nstdout:\n${out}\nstderr:\n${err}")
  endif()
  message(STATUS "${program}: prints in call order")
endfunction()

file(REMOVE_RECURSE ${WORK})
set(stage ${WORK}/stage)
set(ENV{DESTDIR} ${stage})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr --component dev)
unset(ENV{DESTDIR})
# The reversed picture as the build's own vexadump prints it.
execute_process(COMMAND ${BIN_DIR}/vexadump -r ${SAMPLES}/house32.vxa OUTPUT_FILE ${WORK}/house32-reversed.txt
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vexadump -r failed: ${rc}")
endif()

foreach(f usr/include/vexa/vexa.h usr/include/vexa/args.h usr/include/vexa/gr.h)
  if(NOT EXISTS ${stage}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

# Through the CMake package.
set(build ${WORK}/cmake-build)
run(${CMAKE_COMMAND} -S ${CONSUMER} -B ${build} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
  -DCMAKE_PREFIX_PATH=${stage}/usr "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}")
run(${CMAKE_COMMAND} --build ${build})
check_consumer(${build}/consumer)
check_order(${build}/order)

# Through pkg-config, as a Makefile would use it.
if(PKG_CONFIG)
  file(GLOB_RECURSE pc ${stage}/vexa.pc)
  if(NOT pc)
    message(FATAL_ERROR "vexa.pc not installed")
  endif()
  get_filename_component(pcdir ${pc} DIRECTORY)
  set(ENV{PKG_CONFIG_LIBDIR} ${pcdir})
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${stage})
  run(${PKG_CONFIG} --cflags --libs vexa)
  string(STRIP "${run_out}" flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  separate_arguments(link UNIX_COMMAND "${LINK_FLAGS}")
  run(${CXX} ${CONSUMER}/main.cpp ${flags} ${link} -o ${WORK}/consumer-pc)
  check_consumer(${WORK}/consumer-pc)
  run(${CXX} ${CONSUMER}/order.cpp ${flags} ${link} -o ${WORK}/order-pc)
  check_order(${WORK}/order-pc)
endif()

# The gdk-pixbuf loader as "cmake --install --prefix P" into a DESTDIR
# leaves it: with the prefix gdk-pixbuf has (/usr) in gdk-pixbuf's own
# loaders folder, with another under that prefix, and the install says how
# to register it in each case.
#   cmake -DBUILD_DIR=... -DWORK=... -DMODULEDIR=... -DSYSTEM_PREFIX=... -P pixbuf_prefix_test.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
string(LENGTH "${SYSTEM_PREFIX}" n)
string(SUBSTRING "${MODULEDIR}" ${n} -1 under_prefix)  # "/lib/<triplet>/gdk-pixbuf-2.0/2.10.0/loaders"
foreach(prefix ${SYSTEM_PREFIX} /opt/vexa)
  set(stage ${WORK}/stage${prefix})
  set(ENV{DESTDIR} ${stage})
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component screen
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  unset(ENV{DESTDIR})
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install --prefix ${prefix} failed (${rc}):\n${out}\n${err}")
  endif()
  set(dir ${prefix}${under_prefix})
  if(NOT EXISTS ${stage}${dir}/libpixbufloader-vexa.so)
    file(GLOB_RECURSE found ${stage}/*pixbufloader*)
    message(FATAL_ERROR "--prefix ${prefix}: the loader is not in ${dir} but at: ${found}")
  endif()
  if(prefix STREQUAL SYSTEM_PREFIX)
    set(want "--update-cache")
  else()
    cmake_path(GET dir PARENT_PATH cache)
    set(want "${dir}/libpixbufloader-vexa.so > ${cache}/loaders.cache")
  endif()
  string(FIND "${out}" "${want}" at)
  if(at LESS 0)
    message(FATAL_ERROR "--prefix ${prefix}: the install does not say \"${want}\":\n${out}")
  endif()
endforeach()
message(STATUS "the loader goes to gdk-pixbuf's folder under each install's prefix")

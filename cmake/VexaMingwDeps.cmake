# The cross builds' libraries, the ones the Linux build uses, built as
# static libraries from Debian's source packages of the Linux build's
# versions (scripts/mingw-deps.sh): for the Windows build libpng,
# libjpeg-turbo, SDL2, giflib, libwebp (and libwebpdemux), libexif and
# libheif with libde265 by MinGW-w64 (zlib from Debian's MinGW-w64
# package), for the WebAssembly build (Emscripten) zlib, libpng,
# libjpeg-turbo, giflib, libwebp, libexif and SDL2 by emcc.  They are built
# here, at configure time, once per build tree, into deps/prefix, where
# find_package (PNG, JPEG, GIF, SDL2) and pkg-config (libwebp, libwebpdemux,
# libexif, libheif) then find them; a later configure finds them built and
# keeps them.  deps/VERSIONS says what each was built from.
option(VEXA_MINGW_DEPS "Build the cross build's libraries from Debian's sources" ON)
if(NOT VEXA_MINGW_DEPS)
  if(EMSCRIPTEN)
    # Emscripten's own SDL2 package is its port, which is downloaded: with
    # no SDL2 of the prefix, none.
    set(CMAKE_DISABLE_FIND_PACKAGE_SDL2 ON)
  endif()
  return()
endif()

if(EMSCRIPTEN)
  set(vexa_deps_target wasm)
  set(vexa_deps_what "WebAssembly")
  # SDL2's configure checks take most of it: emcc links each one.
  set(vexa_deps_time "a quarter of an hour")
else()
  set(vexa_deps_target mingw)
  set(vexa_deps_what "MinGW-w64")
  set(vexa_deps_time "several minutes")
endif()
set(VEXA_MINGW_DEPS_DIR ${PROJECT_BINARY_DIR}/deps)
get_filename_component(vexa_toolchain "${CMAKE_TOOLCHAIN_FILE}" ABSOLUTE BASE_DIR "${PROJECT_BINARY_DIR}")
message(STATUS "${vexa_deps_what} libraries in ${VEXA_MINGW_DEPS_DIR} (built the first time: ${vexa_deps_time})")
execute_process(
  COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/mingw-deps.sh build ${VEXA_MINGW_DEPS_DIR} ${vexa_toolchain}
    ${vexa_deps_target}
  RESULT_VARIABLE vexa_deps_rc)
if(NOT vexa_deps_rc EQUAL 0)
  message(FATAL_ERROR "the ${vexa_deps_what} libraries could not be built (see above; "
    "scripts/test.sh ${vexa_deps_target} sets the machine up first)")
endif()

# Searched like the root the toolchain file names.  Only static libraries
# are taken, so that every Windows program is one .exe (MinGW-w64's
# packages also hold import libraries of DLLs, libz.dll.a, which would be
# found first).
list(PREPEND CMAKE_FIND_ROOT_PATH ${VEXA_MINGW_DEPS_DIR}/prefix)
if(EMSCRIPTEN)
  # The prefix's SDL2, never Emscripten's port of it (its sysroot has a
  # package of that name, which would download the port).
  set(SDL2_DIR ${VEXA_MINGW_DEPS_DIR}/prefix/lib/cmake/SDL2)
endif()
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# pkg-config looks in the prefix alone (and, for Windows, at MinGW-w64's
# zlib, which libpng's .pc file requires), never at the Linux libraries.
# The .pc files name the prefix's own paths: no sysroot is put in front.
if(EMSCRIPTEN)
  set(ENV{PKG_CONFIG_LIBDIR} "${VEXA_MINGW_DEPS_DIR}/prefix/lib/pkgconfig")
else()
  set(ENV{PKG_CONFIG_LIBDIR}
    "${VEXA_MINGW_DEPS_DIR}/prefix/lib/pkgconfig:/usr/${VEXA_MINGW_PREFIX}/lib/pkgconfig")
endif()
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Making the programs: every executable of the tree that a user runs comes
# from one of the two functions here.
#
#   vexa_program(name sources...)    one of the three machine programs
#                                    (vexadump, txt2vexa, vexashow)
#   vexa_front_end(name sources...)  a front-end: vexascreen and its window,
#                                    the PNG converters
#
# Both put the program into the build tree's bin/ folder (VEXA_BIN_DIR),
# give it what the host needs of every program (vexa_host_program) and link
# it lean (below).  The caller then names the libraries it uses with
# target_link_libraries(name PRIVATE ...), as for any target.
#
# Lean linking: the programs need only the C library at run time (the C++
# runtime is linked in statically), and they are linked at a fixed address,
# so that the loader has no relocations of their own to make (VEXA_PIE asks
# for position-independent executables instead).  The three machine programs
# go further: neither exceptions nor RTTI, and with VEXA_STATIC no dynamic
# loader at all.  Sanitizer and fuzz builds stay dynamic and
# position-independent, as their runtimes need.

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)

# vexa_host_program(target): what every program needs from the host at link
# time (on Windows, the manifest that makes UTF-8 its code page; the host
# folder makes it).  The tests' programs take it too.
function(vexa_host_program target)
  if(TARGET vexa_host_manifest)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:vexa_host_manifest>)
  endif()
endfunction()

function(vexa_lean_link target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
    if(NOT WIN32 AND NOT EMSCRIPTEN)  # wasm-ld takes no --as-needed
      target_link_options(${target} PRIVATE -Wl,--as-needed)
    endif()
    if(NOT VEXA_PIE AND NOT VEXA_SANITIZE AND NOT VEXA_FUZZ)
      set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    endif()
  endif()
endfunction()

# In a WebAssembly build a program is declared but not made (nothing builds
# it unless asked for by name): the module's host runs no program.
function(vexa_front_end name)
  if(EMSCRIPTEN)
    add_executable(${name} EXCLUDE_FROM_ALL ${ARGN})
  else()
    add_executable(${name} ${ARGN})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VEXA_BIN_DIR})
  vexa_host_program(${name})
  vexa_lean_link(${name})
endfunction()

function(vexa_program name)
  vexa_front_end(${name} ${ARGN})
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${name} PRIVATE -fno-exceptions -fno-rtti)
    if(VEXA_STATIC AND NOT VEXA_SANITIZE AND NOT VEXA_FUZZ)
      target_link_options(${name} PRIVATE -static)
    endif()
  endif()
endfunction()

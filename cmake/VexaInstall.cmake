# Installing the programs and their man pages.

# vexa_install_program(target component): the program into bin, as part of
# an install component (tools, screen, ...), so that a package takes the
# components it holds.  A program added later installs with this one line.
function(vexa_install_program target component)
  if(EMSCRIPTEN)
    return()  # the WebAssembly build makes no program
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
  set_target_properties(${target} PROPERTIES VEXA_INSTALL_COMPONENT ${component})
  set_property(GLOBAL APPEND PROPERTY VEXA_PROGRAMS ${target})
endfunction()

# vexa_install_man_pages(folder): every page NAME.SECTION of the folder into
# share/man/manSECTION (sections 1 and 5), a program's page in the program's
# component and the others in "tools".  The page of a program that this
# build does not make (one that needs a library not found) is left out with
# it; a program installed without a page of its own stops the configure.
# Called once every program has been declared.
function(vexa_install_man_pages folder)
  get_property(programs GLOBAL PROPERTY VEXA_PROGRAMS)
  foreach(program IN LISTS programs)
    if(NOT EXISTS ${folder}/${program}.1)
      message(FATAL_ERROR "${program} is installed without a man page: write ${folder}/${program}.1")
    endif()
  endforeach()
  file(GLOB pages CONFIGURE_DEPENDS ${folder}/*.1 ${folder}/*.5)
  foreach(page IN LISTS pages)
    get_filename_component(name ${page} NAME_WLE)
    get_filename_component(ext ${page} LAST_EXT)
    string(SUBSTRING ${ext} 1 -1 section)
    if(section STREQUAL "1" AND NOT TARGET ${name})
      continue()
    endif()
    set(component tools)
    if(section STREQUAL "1")
      get_target_property(component ${name} VEXA_INSTALL_COMPONENT)
      if(NOT component)
        message(FATAL_ERROR "man page ${page}: ${name} is not installed with vexa_install_program")
      endif()
    endif()
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
  endforeach()
endfunction()

# vexa_install_configured(template destination component [PROGRAM]): the
# file made from template (its .in name without the .in), installed into
# destination as part of component.  It is made when it is installed, so
# that the paths it names, @CMAKE_INSTALL_FULL_BINDIR@,
# @CMAKE_INSTALL_FULL_LIBEXECDIR@ and @CMAKE_INSTALL_FULL_DATADIR@, are
# those of that install ("cmake --install --prefix /usr"), not the prefix
# configured; DESTDIR moves where it goes, not what it names.  PROGRAM
# installs it as a program.
function(vexa_install_configured template destination component)
  cmake_parse_arguments(F "PROGRAM" "" "" ${ARGN})
  get_filename_component(template ${template} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(name ${template} NAME_WLE)
  set(made ${CMAKE_CURRENT_BINARY_DIR}/at-install/${name})
  set(code "block()\n  string(REGEX REPLACE \"/+$\" \"\" prefix \"\${CMAKE_INSTALL_PREFIX}\")\n")
  foreach(dir BINDIR LIBEXECDIR DATADIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
      string(APPEND code "  set(CMAKE_INSTALL_FULL_${dir} \"${CMAKE_INSTALL_${dir}}\")\n")
    else()
      string(APPEND code "  set(CMAKE_INSTALL_FULL_${dir} \"\${prefix}/${CMAKE_INSTALL_${dir}}\")\n")
    endif()
  endforeach()
  string(APPEND code "  configure_file(\"${template}\" \"${made}\" @ONLY)\nendblock()")
  install(CODE "${code}" COMPONENT ${component})
  if(F_PROGRAM)
    install(PROGRAMS ${made} DESTINATION ${destination} COMPONENT ${component})
  else()
    install(FILES ${made} DESTINATION ${destination} COMPONENT ${component})
  endif()
endfunction()

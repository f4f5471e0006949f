# Installing the programs and their man pages.

# vexa_install_program(target component): the program into bin, as part of
# an install component (tools, screen, ...), so that a package takes the
# components it holds.  A program added later installs with this one line.
function(vexa_install_program target component)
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

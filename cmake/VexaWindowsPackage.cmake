# The package for Windows users: "cmake --build --preset mingw --target
# package" (or cpack in the build folder) makes
#   vexa-tools-VERSION-win64.zip    the programs in one folder, to unpack anywhere
#   vexa-tools-VERSION-setup.exe    an installer of the same files (NSIS)
# Both take the install component "windows": every program the build makes
# (the programs of vexa_install_program and vexascreen's window), the font
# file beside them, README.txt, LICENSE.txt and the man pages as text in
# doc\, all in one folder, the layout a Windows program has (the programs
# find the font and vexascreen-show beside themselves).  The component is
# left out of a plain install; the installer itself is packaging/win32/.
# Included once every program has been declared.
if(NOT WIN32)
  return()
endif()

set(VEXA_PACKAGE_NAME vexa-tools)
set(VEXA_WINDOWS_STAGE ${PROJECT_BINARY_DIR}/windows-package)

# The programs: what the build makes is what is packed.
get_property(vexa_windows_programs GLOBAL PROPERTY VEXA_PROGRAMS)
if(TARGET vexascreen-show)
  list(APPEND vexa_windows_programs vexascreen-show)
endif()
install(TARGETS ${vexa_windows_programs} RUNTIME DESTINATION . COMPONENT windows EXCLUDE_FROM_ALL)

if(TARGET vexa_font)
  install(FILES ${VEXA_BIN_DIR}/unifont_jp.hex DESTINATION . COMPONENT windows EXCLUDE_FROM_ALL)
else()
  install(CODE "message(FATAL_ERROR \"the package needs the font file: ${VEXA_FONT_FILE} is missing (VEXA_FONT_FILE)\")"
    COMPONENT windows EXCLUDE_FROM_ALL)
endif()

# The documents as Windows text (CRLF): README and LICENSE as they are, and
# each man page of a program built (and the format's page) formatted by groff.
find_program(VEXA_PACKAGE_GROFF groff)
if(NOT VEXA_PACKAGE_GROFF)
  message(WARNING "groff not found (Debian: groff-base): the Windows package cannot be made")
  return()
endif()
set(vexa_windows_text)
foreach(doc README.md LICENSE)
  get_filename_component(name ${doc} NAME_WLE)
  set(made ${VEXA_WINDOWS_STAGE}/${name}.txt)
  add_custom_command(OUTPUT ${made}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/${doc} -DOUTPUT=${made}
      -P ${PROJECT_SOURCE_DIR}/packaging/win32/windows_text.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/${doc} ${PROJECT_SOURCE_DIR}/packaging/win32/windows_text.cmake VERBATIM)
  list(APPEND vexa_windows_text ${made})
  install(FILES ${made} DESTINATION . COMPONENT windows EXCLUDE_FROM_ALL)
endforeach()
file(GLOB vexa_windows_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.1 ${PROJECT_SOURCE_DIR}/man/*.5)
foreach(page IN LISTS vexa_windows_pages)
  get_filename_component(name ${page} NAME_WLE)
  get_filename_component(file ${page} NAME)
  if(file MATCHES "\\.1$" AND NOT name IN_LIST vexa_windows_programs)
    continue()
  endif()
  set(made ${VEXA_WINDOWS_STAGE}/doc/${file}.txt)
  add_custom_command(OUTPUT ${made}
    COMMAND ${CMAKE_COMMAND} -DGROFF=${VEXA_PACKAGE_GROFF} -DINPUT=${page} -DOUTPUT=${made}
      -P ${PROJECT_SOURCE_DIR}/packaging/win32/windows_text.cmake
    DEPENDS ${page} ${PROJECT_SOURCE_DIR}/packaging/win32/windows_text.cmake VERBATIM)
  list(APPEND vexa_windows_text ${made})
  install(FILES ${made} DESTINATION doc COMPONENT windows EXCLUDE_FROM_ALL)
endforeach()
add_custom_target(vexa_windows_docs ALL DEPENDS ${vexa_windows_text})

# The installer is made by makensis from the staged files (the External
# generator stages the component, packaging/win32/make_installer.cmake runs
# makensis on it).  Without makensis the package is the zip alone.
find_program(VEXA_MAKENSIS makensis)
set(CPACK_GENERATOR ZIP)
if(VEXA_MAKENSIS)
  list(APPEND CPACK_GENERATOR External)
  set(CPACK_EXTERNAL_ENABLE_STAGING ON)
  set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${PROJECT_SOURCE_DIR}/packaging/win32/make_installer.cmake)
  set(CPACK_VEXA_MAKENSIS ${VEXA_MAKENSIS})
  set(CPACK_VEXA_NSIS_SCRIPT ${PROJECT_SOURCE_DIR}/packaging/win32/vexa-tools.nsi)
  set(CPACK_VEXA_INSTALLER_NAME ${VEXA_PACKAGE_NAME}-${PROJECT_VERSION}-setup.exe)
else()
  message(WARNING "makensis not found (Debian: nsis): the package target makes the zip but no installer")
endif()
set(CPACK_PACKAGE_NAME ${VEXA_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${VEXA_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
set(CPACK_COMPONENTS_ALL windows)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/win32/cpack_options.cmake)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)

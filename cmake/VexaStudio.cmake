# The studio, vexa-studio.html, in what is installed and packaged.  The page
# is built by the wasm preset (web/); the other builds take the file it made.
#
# vexa_install_studio(html [TARGET target]): on Linux and other Unix hosts
# (the wasm build among them) the page into share/vexa-tools/studio, a
# launcher, libexec/vexa/vexa-studio, that opens it in the desktop's browser
# (xdg-open), and its menu entry, share/applications/vexa-studio.desktop
# (component "studio", the Debian package vexa-studio);
# on Windows the page into studio\ of the "windows" component, so that the
# zip holds it and the installer puts a Start menu entry to it (the
# installer sees it staged).  TARGET is what makes the file, where this
# build makes it.
function(vexa_install_studio html)
  cmake_parse_arguments(S "" "TARGET" "" ${ARGN})
  if(WIN32)
    install(FILES ${html} DESTINATION studio COMPONENT windows EXCLUDE_FROM_ALL)
  else()
    install(FILES ${html} DESTINATION ${CMAKE_INSTALL_DATADIR}/vexa-tools/studio COMPONENT studio)
    vexa_install_configured(${PROJECT_SOURCE_DIR}/packaging/studio/vexa-studio.in
      ${CMAKE_INSTALL_LIBEXECDIR}/vexa studio PROGRAM)
    vexa_install_configured(${PROJECT_SOURCE_DIR}/packaging/studio/vexa-studio.desktop.in
      ${CMAKE_INSTALL_DATADIR}/applications studio)
  endif()
endfunction()

# A build that does not make the page (native Linux, MinGW) takes it from
# VEXA_STUDIO_HTML: the mingw preset names the wasm preset's output, so that
# the Windows package holds the studio once the wasm preset has been built.
# A name given whose file is not there leaves the studio out, with a warning.
set(VEXA_STUDIO_HTML "" CACHE FILEPATH "vexa-studio.html as the wasm preset built it, for the packages of this build")
set(VEXA_STUDIO_PACKAGED OFF)
if(NOT EMSCRIPTEN AND VEXA_STUDIO_HTML)
  if(EXISTS ${VEXA_STUDIO_HTML})
    vexa_install_studio(${VEXA_STUDIO_HTML})
    set(VEXA_STUDIO_PACKAGED ON)
  else()
    message(WARNING "${VEXA_STUDIO_HTML} is not there (build the wasm preset first): the packages of this build are made without the studio")
  endif()
endif()

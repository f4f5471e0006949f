# Run by "cmake --install" after the loader module is in place: says how
# gdk-pixbuf comes to know it.  In gdk-pixbuf's own folder a Debian package's
# trigger updates the loaders cache; any other install has it done by hand.
# Set by the install step: VEXA_PIXBUF_LOADERS_DIR (relative to the
# prefix), VEXA_PIXBUF_MODULEDIR (the system's folder),
# VEXA_PIXBUF_QUERY_LOADERS (the program that makes a cache).
block()
  string(REGEX REPLACE "/+$" "" prefix "${CMAKE_INSTALL_PREFIX}")
  set(dir "${prefix}/${VEXA_PIXBUF_LOADERS_DIR}")
  if(dir STREQUAL VEXA_PIXBUF_MODULEDIR)
    message(STATUS "vexa loader: in gdk-pixbuf's loaders folder; outside a package, "
      "register it with: ${VEXA_PIXBUF_QUERY_LOADERS} --update-cache")
  else()
    cmake_path(GET dir PARENT_PATH cache)
    set(cache "${cache}/loaders.cache")
    message(STATUS "vexa loader: ${dir} is not a folder gdk-pixbuf reads; register it with the "
      "system's loaders in a cache of its own:\n"
      "  ${VEXA_PIXBUF_QUERY_LOADERS} ${VEXA_PIXBUF_MODULEDIR}/*.so ${dir}/libpixbufloader-vexa.so > ${cache}\n"
      "and run the viewer with GDK_PIXBUF_MODULE_FILE=${cache} in its environment")
  endif()
endblock()

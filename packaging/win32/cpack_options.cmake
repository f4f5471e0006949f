# Run by cpack for each generator of the Windows package
# (CPACK_PROJECT_CONFIG_FILE): the zip holds one folder, named as the zip,
# so that it unpacks into a folder of its own; the installer takes the
# staged files as they are.
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()

# Run by cpack (External generator) once the "windows" component is staged:
# makes the installer with makensis from the staged files.  The lists of
# files the installer puts in place and the uninstaller takes away are
# written here, from what was staged, into files.nsh beside the staging.
set(stage ${CPACK_TEMPORARY_DIRECTORY})
if(IS_DIRECTORY ${stage}/windows)
  set(stage ${stage}/windows)  # (component staging)
endif()
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${stage} ${stage}/*)
if(NOT files)
  message(FATAL_ERROR "nothing staged in ${stage}")
endif()
list(SORT files)

# Each file goes into its folder under $INSTDIR: a SetOutPath wherever the
# folder changes from the file before.
set(install "")
set(uninstall "")
set(folders "")
set(current "-")
foreach(file IN LISTS files)
  if(file MATCHES "[\"$`]")
    message(FATAL_ERROR "${file}: a name the installer script cannot quote")
  endif()
  get_filename_component(folder "${file}" DIRECTORY)
  if(NOT folder STREQUAL current)
    set(current "${folder}")
    if(folder STREQUAL "")
      string(APPEND install "SetOutPath \"$INSTDIR\"\n")
    else()
      set(parent "${folder}")
      while(NOT parent STREQUAL "")
        list(APPEND folders "${parent}")
        get_filename_component(parent "${parent}" DIRECTORY)
      endwhile()
      string(REPLACE "/" "\\" winfolder "${folder}")
      string(APPEND install "SetOutPath \"$INSTDIR\\${winfolder}\"\n")
    endif()
  endif()
  string(REPLACE "/" "\\" win "${file}")
  string(APPEND install "File \"${stage}/${file}\"\n")
  string(APPEND uninstall "Delete \"$INSTDIR\\${win}\"\n")
endforeach()
# Folders deepest first, each only when empty.
list(REMOVE_DUPLICATES folders)
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  string(REPLACE "/" "\\" winfolder "${folder}")
  string(APPEND uninstall "RMDir \"$INSTDIR\\${winfolder}\"\n")
endforeach()
set(lists ${CPACK_TOPLEVEL_DIRECTORY}/files.nsh)
# The studio page, when the package holds it, gets a Start menu entry.
set(defines "")
if("studio/vexa-studio.html" IN_LIST files)
  set(defines "!define VEXA_STUDIO\n")
endif()
file(WRITE ${lists} "${defines}!macro VEXA_INSTALL_FILES\n${install}!macroend\n!macro VEXA_UNINSTALL_FILES\n${uninstall}!macroend\n")

set(out ${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_VEXA_INSTALLER_NAME})
file(REMOVE ${out})
execute_process(COMMAND ${CPACK_VEXA_MAKENSIS} -V2 -NOCD
    -DVERSION=${CPACK_PACKAGE_VERSION} -DFILES=${lists} -DSTAGE=${stage} -DOUTFILE=${out}
    ${CPACK_VEXA_NSIS_SCRIPT}
  WORKING_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY}
  RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT rc EQUAL 0 OR NOT EXISTS ${out})
  message(FATAL_ERROR "makensis ${CPACK_VEXA_NSIS_SCRIPT}: status ${rc}\n${log}")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES ${out})

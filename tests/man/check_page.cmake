# Checks a man page.  Without PROGRAM: groff -man -ww -z prints nothing.
# With PROGRAM (and NAME): the page's SYNOPSIS is the program's usage line.
#
# The program run with no arguments prints its usage on standard error, with
# status 1: "usage: NAME REST" (NAME being the path it was started by, of
# which only the last part counts), perhaps followed by indented lines
# "  FORM  what it does" (two blanks or more before the explanation; an
# indented line without them is a note).  The SYNOPSIS, as groff formats it,
# must then be "NAME REST" followed by "NAME FORM" for each FORM, in order.
if(NOT DEFINED PROGRAM)
  execute_process(COMMAND ${GROFF} -man -ww -z ${PAGE} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
    message(FATAL_ERROR "groff -man -ww -z ${PAGE}: status ${rc}\n${out}${err}")
  endif()
  return()
endif()

execute_process(COMMAND ${PROGRAM} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE usage)
string(REPLACE "\r" "" usage "${usage}")
if(NOT rc EQUAL 1 OR NOT out STREQUAL "" OR NOT usage MATCHES "^usage: ([^ \n]+)( [^\n]*)?\n")
  message(FATAL_ERROR "${PROGRAM} with no arguments: status ${rc}, stdout [${out}], stderr [${usage}]; "
    "want status 1 and \"usage: ${NAME} ...\" on stderr")
endif()
get_filename_component(started ${CMAKE_MATCH_1} NAME)
set(first "${started}${CMAKE_MATCH_2}")
if(NOT started STREQUAL NAME)
  message(FATAL_ERROR "${PROGRAM}'s usage names \"${started}\", the page \"${NAME}\"")
endif()

# The page as plain text, one line per output line: no wrapping, no
# hyphenation, no bold or underline.
execute_process(COMMAND ${GROFF} -man -Tascii -rLL=400n -rHY=0 -P-c -P-b -P-u ${PAGE}
  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "groff ${PAGE}: ${err}")
endif()
string(REPLACE ";" "\\;" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
set(synopsis "")
set(inside FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^[^ ]")
    set(inside FALSE)
    if(line STREQUAL "SYNOPSIS")
      set(inside TRUE)
    endif()
  elseif(inside)
    string(STRIP "${line}" line)
    if(NOT line STREQUAL "")
      list(APPEND synopsis "${line}")
    endif()
  endif()
endforeach()
if(NOT synopsis)
  message(FATAL_ERROR "${PAGE} has no SYNOPSIS")
endif()

set(want "${first}")
string(REPLACE ";" "\\;" usage_lines "${usage}")
string(REPLACE "\n" ";" usage_lines "${usage_lines}")
foreach(line IN LISTS usage_lines)
  if(line MATCHES "^  ([^ ]+( [^ ]+)*)  +[^ ]")
    list(APPEND want "${NAME} ${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT synopsis STREQUAL want)
  list(JOIN synopsis "\n  " got)
  list(JOIN want "\n  " wanted)
  message(FATAL_ERROR "${PAGE}: the SYNOPSIS reads\n  ${got}\nbut ${NAME}'s usage gives\n  ${wanted}")
endif()
message(STATUS "${PAGE}: SYNOPSIS matches the usage of ${NAME}")

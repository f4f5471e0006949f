# A document of the Windows package as Windows text: lines end in CR LF.
#   cmake -DINPUT=file -DOUTPUT=file [-DGROFF=groff] -P windows_text.cmake
# With GROFF, INPUT is a man page, formatted as plain UTF-8 text (no bold or
# underline, no hyphenation), 78 columns as a console shows it; groff's
# warnings stop it.  Without, INPUT is taken as it is.
if(DEFINED GROFF)
  execute_process(COMMAND ${GROFF} -man -Tutf8 -ww -rHY=0 -P-c -P-b -P-u ${INPUT}
    RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "groff ${INPUT}: status ${rc}\n${err}")
  endif()
  # groff's blank lines at the ends of the page.
  string(REGEX REPLACE "^\n+" "" text "${text}")
  string(REGEX REPLACE "\n\n+$" "\n" text "${text}")
else()
  file(READ ${INPUT} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT}.new "${text}")
file(RENAME ${OUTPUT}.new ${OUTPUT})

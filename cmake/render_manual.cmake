# Renders a manual page as plain ASCII text with DOS line ends, for the
# Windows package:
#
#   cmake -DGROFF=groff -DPAGE=man/ttf2kelmu.1 -DOUT=ttf2kelmu.txt -P cmake/render_manual.cmake
execute_process(
  COMMAND ${GROFF} -man -Tascii -P-cbou -ww ${PAGE}
  OUTPUT_VARIABLE text
  ERROR_VARIABLE warnings
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff failed on ${PAGE} (status ${status}):\n${warnings}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")

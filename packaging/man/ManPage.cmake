# Writes a program's manual page from its --help text, so the page says what the program says.
#   cmake -DPROGRAM=path -DNAME=name -DSUMMARY=text -DSEE_ALSO=a,b [-DCOMMANDS=ON]
#         -DOUT=file [-DEXPECTED=file] -P ManPage.cmake
# COMMANDS: the help lists commands ("commands:" and two-space indented names), each with a
# "PROGRAM COMMAND --help" of its own. EXPECTED: compare with that page instead of leaving
# OUT alone, and fail when they differ.

function(help_text out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${PROGRAM} ${ARGN}
                  --help
                  OUTPUT_VARIABLE text ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${ARGN} --help failed (${rc}): ${err}")
  endif()
  string(REGEX REPLACE "\n+$" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text shown as it stands: roff's escape character and its hyphen, and lines that would read
# as requests.
function(roff_literal out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} ".nf\n${text}\n.fi\n" PARENT_SCOPE)
endfunction()

string(TOUPPER "${NAME}" title)
string(REPLACE "-" "\\-" roff_name "${NAME}")
set(page ".\\\" Made from \"${NAME} --help\" by packaging/man/ManPage.cmake; do not edit.\n")
string(APPEND page ".TH ${title} 1 \"\" \"Tolvane\" \"Tolvane manual\"\n")
string(APPEND page ".SH NAME\n${roff_name} \\- ${SUMMARY}\n")

help_text(help)
# The usage lines are the synopsis; the rest describes the program.
string(FIND "${help}" "\n\n" split)
string(SUBSTRING "${help}" 0 ${split} usage)
math(EXPR rest_start "${split} + 2")
string(SUBSTRING "${help}" ${rest_start} -1 description)
# The synopsis names the program without the help's "usage:", its lines kept aligned.
if(usage MATCHES "^[Uu]sage: ")
  string(REGEX REPLACE "^[Uu]sage: " "" usage "${usage}")
  string(REGEX REPLACE "\n       " "\n" usage "${usage}")
endif()
roff_literal(usage "${usage}")
roff_literal(description "${description}")
string(APPEND page ".SH SYNOPSIS\n${usage}.SH DESCRIPTION\n${description}")

if(COMMANDS)
  string(APPEND page ".SH COMMANDS\n")
  string(REGEX MATCH "\ncommands:\n(  [^\n]+\n)+" listing "${help}\n")
  string(REGEX MATCHALL "\n  [a-z][a-z-]*" names "${listing}")
  foreach(entry ${names})
    string(STRIP "${entry}" command)
    help_text(command_help ${command})
    roff_literal(command_help "${command_help}")
    string(REPLACE "-" "\\-" roff_command "${command}")
    string(APPEND page ".SS ${roff_command}\n${command_help}")
  endforeach()
endif()

set(see_also "")
string(REPLACE "," ";" SEE_ALSO "${SEE_ALSO}")
foreach(other ${SEE_ALSO})
  if(see_also)
    string(APPEND see_also ",\n")
  endif()
  string(REPLACE "-" "\\-" roff_other "${other}")
  string(APPEND see_also ".BR ${roff_other} (1)")
endforeach()
if(see_also)
  string(APPEND page ".SH SEE ALSO\n${see_also}\n")
endif()

if(DEFINED EXPECTED)
  file(READ "${EXPECTED}" kept)
  if(NOT kept STREQUAL page)
    file(WRITE "${OUT}" "${page}")
    message(FATAL_ERROR "${EXPECTED} is not what \"${NAME} --help\" says now (see ${OUT}); "
                        "rebuild the pages with: cmake --build build --target man-pages")
  endif()
else()
  file(WRITE "${OUT}" "${page}")
endif()

# Writes the help file from its text and the table of status messages, so
# that the messages and limits in the help are the program's own.
# Usage: cmake -DTEMPLATE=Tavlo.hlp.in -DMESSAGES=status_messages.json
#              -DOUTPUT=Tavlo.hlp -P make_help.cmake
file(READ ${TEMPLATE} help)
file(READ ${MESSAGES} table)

string(JSON max_decimals GET "${table}" limits maxDecimalPlaces)
string(JSON missing_value GET "${table}" limits missingValue)

# A message as the help shows it: the fields in italics by their names (a
# field {name:value} by its name), the limit filled in, the success text's two
# lines joined by a slash.
function(tavlo_help_text text out)
  string(REPLACE "\n" " / " text "${text}")
  string(REPLACE "{max}" "${max_decimals}" text "${text}")
  string(REGEX REPLACE "{([a-z]+)(:[a-zA-Z]+)?}" "*\\1*" text "${text}")
  string(STRIP "${text}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(list "")
string(JSON count LENGTH "${table}" messages)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  # Only the messages with help are listed.
  string(JSON advice ERROR_VARIABLE no_help GET "${table}" messages ${i} help)
  if(no_help)
    continue()
  endif()
  string(JSON text GET "${table}" messages ${i} text)
  tavlo_help_text("${text}" text)
  string(REPLACE "{max}" "${max_decimals}" advice "${advice}")
  string(JSON addition ERROR_VARIABLE none GET "${table}" messages ${i} addition)
  # The help's advice stands in a paragraph of its own, apart from the
  # message, which may end in the dialog's own advice.
  string(JSON warning ERROR_VARIABLE none GET "${table}" messages ${i} warning)
  if(addition STREQUAL "ON")
    string(APPEND list "- Added at the end of a message: ${text}\n\n  ${advice}\n")
  elseif(warning STREQUAL "ON")
    string(APPEND list "- On a line of its own below the message: ${text}\n\n  ${advice}\n")
  else()
    string(APPEND list "- ${text}\n\n  ${advice}\n")
  endif()
endforeach()
string(STRIP "${list}" list)

set(wording "")
string(JSON count LENGTH "${table}" labelWording)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON long GET "${table}" labelWording ${i} text)
  string(JSON short GET "${table}" labelWording ${i} label)
  string(APPEND wording "- *${long}* reads *${short}*\n")
endforeach()
string(STRIP "${wording}" wording)

string(REPLACE "@TAVLO_MESSAGES@" "${list}" help "${help}")
string(REPLACE "@TAVLO_LABEL_WORDING@" "${wording}" help "${help}")
string(REPLACE "@TAVLO_MAX_DECIMALS@" "${max_decimals}" help "${help}")
string(REPLACE "@TAVLO_MISSING_VALUE@" "${missing_value}" help "${help}")
file(WRITE ${OUTPUT}.tmp "${help}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})

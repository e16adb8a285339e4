# Writes the engine's table of status texts from the table of status
# messages, so that the program, its front ends and the help share one text
# for every kind. For each kind: the dialog's text, the command line's (its
# own text where the table gives one, naming the options in place of the
# dialog's advice, else the text without its advice about the dialog's
# buttons) and the status label's
# (the label wording applied, unless the text is shown as it is), and the
# label's without the file that a warning names first.
# Usage: cmake -DMESSAGES=status_messages.json -DOUTPUT=status_table.h
#              -P make_status_table.cmake
file(READ ${MESSAGES} table)

function(tavlo_literal text out)
  set(${out} "R\"tavlo(${text})tavlo\"" PARENT_SCOPE)
endfunction()

set(wordings "")
set(wording_count 0)
string(JSON count LENGTH "${table}" labelWording)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON long GET "${table}" labelWording ${i} text)
  string(JSON short GET "${table}" labelWording ${i} label)
  list(APPEND wordings_long "${long}")
  list(APPEND wordings_short "${short}")
  tavlo_literal("${long}" l)
  tavlo_literal("${short}" s)
  string(APPEND wordings "    {${l}, ${s}},\n")
endforeach()

set(entries "")
string(JSON count LENGTH "${table}" messages)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${table}" messages ${i} name)
  string(JSON text GET "${table}" messages ${i} text)
  set(command_line "${text}")
  string(JSON advice ERROR_VARIABLE no_advice GET "${table}" messages ${i} advice)
  if(NOT no_advice)
    string(LENGTH "${text}" text_length)
    string(LENGTH " ${advice}" advice_length)
    math(EXPR kept "${text_length} - ${advice_length}")
    string(SUBSTRING "${text}" ${kept} -1 ending)
    if(NOT ending STREQUAL " ${advice}")
      message(FATAL_ERROR "${name}: the advice does not end the text")
    endif()
    string(SUBSTRING "${text}" 0 ${kept} command_line)
  endif()
  string(JSON own ERROR_VARIABLE no_own GET "${table}" messages ${i} commandLine)
  if(NOT no_own)
    set(command_line "${own}")
  endif()
  set(label "${text}")
  set(shown_as_is false)
  string(JSON as_is ERROR_VARIABLE none GET "${table}" messages ${i} shownAsIs)
  if(as_is STREQUAL "ON")
    set(shown_as_is true)
  else()
    foreach(long short IN ZIP_LISTS wordings_long wordings_short)
      string(REPLACE "${long}" "${short}" label "${label}")
    endforeach()
  endif()
  # A warning without the file it names first, where the label has no room.
  set(nameless "${label}")
  string(JSON warning ERROR_VARIABLE none GET "${table}" messages ${i} warning)
  if(warning STREQUAL "ON")
    string(REPLACE "{role} {path}: " "" nameless "${nameless}")
  endif()
  set(field "")
  set(first "")
  set(second "")
  string(JSON field ERROR_VARIABLE no_choice GET "${table}" messages ${i} choice field)
  if(no_choice)
    set(field "")
  else()
    string(JSON first GET "${table}" messages ${i} choice texts 0)
    string(JSON second GET "${table}" messages ${i} choice texts 1)
  endif()
  set(first_command_line "${first}")
  set(second_command_line "${second}")
  string(JSON own ERROR_VARIABLE no_own GET "${table}" messages ${i} choice commandLine)
  if(NOT no_own)
    string(JSON first_command_line GET "${table}" messages ${i} choice commandLine 0)
    string(JSON second_command_line GET "${table}" messages ${i} choice commandLine 1)
  endif()
  tavlo_literal("${text}" text)
  tavlo_literal("${command_line}" command_line)
  tavlo_literal("${label}" label)
  tavlo_literal("${nameless}" nameless)
  tavlo_literal("${first}" first)
  tavlo_literal("${second}" second)
  tavlo_literal("${first_command_line}" first_command_line)
  tavlo_literal("${second_command_line}" second_command_line)
  string(APPEND entries
    "    {StatusKind::${name}, ${text},\n     ${command_line},\n     ${label},\n     ${nameless},\n"
    "     ${shown_as_is}, \"${field}\", {${first}, ${second}},\n"
    "     {${first_command_line}, ${second_command_line}}},\n")
endforeach()

file(WRITE ${OUTPUT}.tmp "// Written by res/make_status_table.cmake from res/status_messages.json.
#pragma once

#include <string_view>

#include \"tavlo/tavlo.h\"

namespace tavlo::status {

struct TableEntry {
    StatusKind kind;
    std::string_view text;         // the dialog's text
    std::string_view commandLine;  // the text without the advice about buttons
    std::string_view label;        // the status label's wording
    std::string_view nameless;     // the label's, without the file named first
    bool shownAsIs;                // the label shows the dialog's text
    std::string_view choiceField;  // a field filled with one of two texts
    std::string_view choices[2];
    std::string_view commandLineChoices[2];  // the choices as the command line words them
};

inline constexpr TableEntry kTable[] = {
${entries}};

struct LabelWording {
    std::string_view text;
    std::string_view label;
};

inline constexpr LabelWording kLabelWording[] = {
${wordings}};

}  // namespace tavlo::status
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})

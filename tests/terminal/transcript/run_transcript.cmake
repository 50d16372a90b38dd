# Plays the terminal reader from a fresh start with a transcript and checks its output.
#   cmake -DPROGRAM=quenmoor-text -DINPUT=file.in -DEXPECTED=file.expected -DWORKDIR=dir
#         -DRESUMED=heading -P run_transcript.cmake
# The reader starts in WORKDIR without a progress file, reads INPUT and must end with exit
# code 0, having shown every line of EXPECTED in order ('##' lines are comments). A second
# start must then resume on the page the first one ended on (its heading RESUMED), without
# the opening pages.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})

function(play input out_var)
  execute_process(
    COMMAND ${PROGRAM} --width 100 --plain
    INPUT_FILE ${input}
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE status
    WORKING_DIRECTORY ${WORKDIR}
    TIMEOUT 60)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "exit status ${status}\n${errors}\n${output}")
  endif()
  set(${out_var} "${output}" PARENT_SCOPE)
endfunction()

play(${INPUT} transcript)
file(WRITE ${WORKDIR}/transcript.txt "${transcript}")
# The expected lines are taken one by one from the text: as a CMake list, a line with a
# bracket or a semicolon would not stay one element.
file(READ ${EXPECTED} expected)
set(rest "${transcript}")
while(NOT expected STREQUAL "")
  string(FIND "${expected}" "\n" end)
  if(end EQUAL -1)
    set(line "${expected}")
    set(expected "")
  else()
    string(SUBSTRING "${expected}" 0 ${end} line)
    math(EXPR next "${end} + 1")
    string(SUBSTRING "${expected}" ${next} -1 expected)
  endif()
  if(line STREQUAL "" OR line MATCHES "^##")
    continue()
  endif()
  string(FIND "${rest}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not found in order: '${line}'\ntranscript: ${WORKDIR}/transcript.txt")
  endif()
  string(LENGTH "${line}" length)
  math(EXPR after "${at} + ${length}")
  string(SUBSTRING "${rest}" ${after} -1 rest)
endwhile()

if(NOT EXISTS ${WORKDIR}/VRL0quenmoor.dat)
  message(FATAL_ERROR "no progress file was written in ${WORKDIR}")
endif()

# The second start: no input at all ends it at once, saving again.
file(WRITE ${WORKDIR}/empty.in "")
play(${WORKDIR}/empty.in again)
string(FIND "${again}" "Presents" opening)
string(FIND "${again}" "${RESUMED}" resumed)
if(NOT opening EQUAL -1 OR resumed EQUAL -1)
  message(FATAL_ERROR "the second start did not resume at the ending:\n${again}")
endif()

# For the builds configured on their own against a host build (Windows, web):
# qm_add_host_compiled_book(<target> <bookdir> <bookc>) makes the static library <target> of
# the book's tables, generated at build time by <bookc> (the host build's program) with the
# function QuenmoorBook, and regenerated when a source of the book changes.
function(qm_add_host_compiled_book target bookdir bookc)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${bookdir}/*.txt)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/generated/${target}.cpp)
  add_custom_command(
    OUTPUT ${generated}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
    COMMAND ${bookc} compile ${bookdir} ${generated} --function QuenmoorBook
    DEPENDS ${sources} ${bookc}
    COMMENT "Compiling the book ${bookdir}"
    VERBATIM)
  add_library(${target} STATIC ${generated})
endfunction()

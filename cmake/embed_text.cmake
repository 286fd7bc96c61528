# Writes OUTPUT, a C++ source that defines NAME (a std::string_view declared in HEADER, in
# namespace NAMESPACE) as the bytes of INPUT, as they are: the file is kept as a file of its own
# language, for its linter and editor, and compiled in rather than read at run time. Run by the
# build whenever INPUT changes.
file(READ ${INPUT} content)
set(delimiter "pwa_text")
string(FIND "${content}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds \")${delimiter}\"\", which would end its raw string early")
endif()
file(RELATIVE_PATH input_name ${SOURCE_DIR} ${INPUT})
set(text "// Written by cmake/embed_text.cmake from ${input_name}: edit that file instead.\n#include \"${HEADER}\"\n\nnamespace ${NAMESPACE} {\n\nconst std::string_view ${NAME} = R\"${delimiter}(${content})${delimiter}\";\n\n}  // namespace ${NAMESPACE}\n")
file(WRITE ${OUTPUT} "${text}")

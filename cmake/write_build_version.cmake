# Writes the build's version into OUTPUT: what `git describe` says of the checkout (a tag, the
# commits since it and the commit, "-dirty" when edited), or the project's version outside a
# checkout, as from a release archive. Run at every build; the file is rewritten only when the
# version changed, so nothing recompiles otherwise.
execute_process(
  COMMAND git describe --tags --always --dirty
  WORKING_DIRECTORY ${SOURCE_DIR}
  OUTPUT_VARIABLE version
  OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET
  RESULT_VARIABLE described)
if(NOT described EQUAL 0 OR version STREQUAL "")
  set(version ${FALLBACK_VERSION})
endif()
set(text "// Written by cmake/write_build_version.cmake at every build.\n#include \"src/build_version.h\"\n\nnamespace orbelune {\n\nstd::string_view build_version() { return \"${version}\"; }\n\n}  // namespace orbelune\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old_text)
else()
  set(old_text "")
endif()
if(NOT old_text STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()

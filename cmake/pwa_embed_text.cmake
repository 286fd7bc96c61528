# pwa_embed_text(TARGET HEADER header NAMESPACE ns FILES file...): compiles each file into TARGET
# as a std::string_view of its bytes, named after the file (loader.js: loader_js), which HEADER
# declares in namespace ns. The build writes the sources again whenever a file changes.
function(pwa_embed_text target)
  cmake_parse_arguments(PARSE_ARGV 1 EMBED "" "HEADER;NAMESPACE" "FILES")
  foreach(file ${EMBED_FILES})
    get_filename_component(input ${file} ABSOLUTE)
    get_filename_component(file_name ${file} NAME)
    string(MAKE_C_IDENTIFIER ${file_name} name)
    set(output ${CMAKE_BINARY_DIR}/generated/embedded/${target}/${name}.cpp)
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DNAME=${name}
              -DHEADER=${EMBED_HEADER} -DNAMESPACE=${EMBED_NAMESPACE} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
              -P ${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake
      DEPENDS ${input} ${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake
      VERBATIM)
    target_sources(${target} PRIVATE ${output})
  endforeach()
endfunction()

# What scripts/new-app makes, made in the build tree from templates/app/ and built and tested
# like any app (its native test and its Chromium test under ctest), so that a new app always
# builds, serves and passes its tests at once. It is made again only when the command or the
# template changes, so that an unchanged app is not rebuilt at every configure.
set(new_app_name new_app_check)
set(new_app_parent ${CMAKE_CURRENT_BINARY_DIR}/new-app)
file(GLOB_RECURSE new_app_inputs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/templates/app/*)
list(SORT new_app_inputs)
list(PREPEND new_app_inputs ${CMAKE_SOURCE_DIR}/scripts/new-app)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${new_app_inputs})
set(new_app_digest "")
foreach(input IN LISTS new_app_inputs)
  file(SHA256 ${input} input_digest)
  string(APPEND new_app_digest "${input} ${input_digest}\n")
endforeach()
set(new_app_made "")
if(EXISTS ${new_app_parent}/made-from)
  file(READ ${new_app_parent}/made-from new_app_made)
endif()
if(NOT new_app_made STREQUAL new_app_digest)
  file(REMOVE_RECURSE ${new_app_parent})
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/new-app ${new_app_name} ${new_app_parent}
                  RESULT_VARIABLE new_app_failed OUTPUT_QUIET ERROR_VARIABLE new_app_error)
  if(new_app_failed)
    message(FATAL_ERROR "scripts/new-app failed: ${new_app_error}")
  endif()
  file(WRITE ${new_app_parent}/made-from "${new_app_digest}")
endif()
add_subdirectory(${new_app_parent}/${new_app_name} ${CMAKE_CURRENT_BINARY_DIR}/${new_app_name})

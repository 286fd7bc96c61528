# The apps that scripts/new-app makes, one folder each under apps/, each with a CMakeLists.txt
# that calls pwa_add_app: found at every build, so a new folder needs no line anywhere else.
function(pwa_add_app_folders)
  file(GLOB lists CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/apps/*/CMakeLists.txt)
  foreach(list IN LISTS lists)
    get_filename_component(folder ${list} DIRECTORY)
    add_subdirectory(${folder})
  endforeach()
endfunction()

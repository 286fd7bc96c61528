# pwa_add_app(NAME SOURCES source... [SERVER_SOURCES source...] [TEST source...]
#             [E2E file.test.js...] [MODULE_NAME name] [WEB folder])
#
# An application on pwa/ in one line: its sources (the one named main.cpp is the entry point
# that both builds share), the sources only its server compiles (the handlers of its endpoints,
# its pwa::server::serve_app: whatever needs the server's libraries), its native test, the name
# its shell gives the browser module (Shell::module_name, Module unless given, as the shell's
# own default) and its static folder (web/ beside the sources unless given). Everything built
# goes to the build tree:
#   native:  the server NAME, a library NAME_pages of the other sources, a library NAME_server
#            of the server sources, the test NAME_test (linked with both)
#   browser: NAME_web/, the app's static folder with app.wasm and app-runtime.js beside its own
#            files, ready to be served as /web/ (the server's working folder holds it as web/)
# Each E2E file is a Chromium test (node --test) that ctest runs in the native build as
# NAME_e2e_<file>, against the server and the browser build's NAME_web/ (see tests/e2e/lib/app.js).
function(pwa_add_app name)
  cmake_parse_arguments(PARSE_ARGV 1 APP "" "MODULE_NAME;WEB" "SOURCES;SERVER_SOURCES;TEST;E2E")
  if(NOT APP_SOURCES)
    message(FATAL_ERROR "pwa_add_app(${name}): no SOURCES")
  endif()
  set(entry ${APP_SOURCES})
  list(FILTER entry INCLUDE REGEX "(^|/)main\\.cpp$")
  set(pages ${APP_SOURCES})
  list(FILTER pages EXCLUDE REGEX "(^|/)main\\.cpp$")
  list(LENGTH entry entry_count)
  if(NOT entry_count EQUAL 1)
    message(FATAL_ERROR "pwa_add_app(${name}): SOURCES needs exactly one main.cpp, the entry point")
  endif()
  if(NOT APP_WEB)
    set(APP_WEB ${CMAKE_CURRENT_SOURCE_DIR}/web)
  endif()
  if(NOT APP_MODULE_NAME)
    set(APP_MODULE_NAME Module)
  endif()

  if(ORBELUNE_BROWSER)
    set(served ${CMAKE_CURRENT_BINARY_DIR}/${name}_web)
    add_custom_target(${name}_static ALL
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${APP_WEB} ${served}
      VERBATIM)
    add_browser_module(${name}_module MODULE_NAME ${APP_MODULE_NAME} SERVE_FROM ${served}
                       ${entry} ${pages})
    add_dependencies(${name}_module_web ${name}_static)
    return()
  endif()

  add_library(${name}_pages STATIC ${pages})
  target_link_libraries(${name}_pages PUBLIC pwa_core)
  add_executable(${name} ${entry})
  set(server_libraries ${name}_pages pwa_server)
  if(APP_SERVER_SOURCES)
    add_library(${name}_server STATIC ${APP_SERVER_SOURCES})
    target_link_libraries(${name}_server PUBLIC ${name}_pages pwa_server)
    list(PREPEND server_libraries ${name}_server)
  endif()
  target_link_libraries(${name} PRIVATE ${server_libraries})

  if(APP_TEST AND TARGET pwa_testing)
    find_package(GTest REQUIRED)
    include(GoogleTest)
    add_executable(${name}_test ${APP_TEST})
    target_link_libraries(${name}_test PRIVATE ${server_libraries} pwa_testing GTest::gtest_main)
    gtest_discover_tests(${name}_test)
  endif()

  if(APP_E2E)
    pwa_add_app_e2e_tests(${name} ${APP_E2E})
  endif()
endfunction()

# Where the native build's Chromium tests find the browser build's static folders.
set(PWA_BROWSER_BUILD_DIR ${CMAKE_SOURCE_DIR}/build/browser CACHE PATH
    "The browser build that the apps' Chromium tests serve")

# Each file runs through tests/e2e/lib, whose resolver gives it `pwa-e2e` and playwright-core
# wherever the file is; the app is started by the test on ports the system gives.
function(pwa_add_app_e2e_tests name)
  find_program(NODE node REQUIRED)
  file(RELATIVE_PATH folder ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  string(TOUPPER "${name}_ADDRESS" address_setting)
  foreach(file IN LISTS ARGN)
    get_filename_component(stem ${file} NAME_WE)
    add_test(NAME ${name}_e2e_${stem}
             COMMAND ${NODE} --import ${CMAKE_SOURCE_DIR}/tests/e2e/lib/app_imports.js
                     --test ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    set_tests_properties(${name}_e2e_${stem} PROPERTIES
      LABELS chromium TIMEOUT 300
      ENVIRONMENT "PWA_APP_SERVER=$<TARGET_FILE:${name}>;PWA_APP_WEB=${PWA_BROWSER_BUILD_DIR}/${folder}/${name}_web;PWA_APP_ADDRESS_SETTING=${address_setting}")
  endforeach()
endfunction()

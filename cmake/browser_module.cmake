# The browser build's options, for the site's module and every app's: set_browser_compile_options
# for the framework's object library and each module's own sources, add_browser_module for a
# module. What each option saved, in bytes, is measured in docs/build.md.

# The header-only date library reaches em++ through a folder holding a link to its own folder;
# the whole of /usr/include would bring glibc's headers in front of Emscripten's.
set(BROWSER_INCLUDE_DIR ${CMAKE_BINARY_DIR}/browser-include)
file(MAKE_DIRECTORY ${BROWSER_INCLUDE_DIR})
file(CREATE_LINK /usr/include/date ${BROWSER_INCLUDE_DIR}/date SYMBOLIC)

# The edit loop (scripts/dev) builds a module twice the size whose link takes a second instead of
# a quarter of a minute: link-time optimisation redoes the whole program at every change.
option(ORBELUNE_QUICK_BROWSER_BUILD "browser module for the edit loop: quick to link, large" OFF)
if(ORBELUNE_QUICK_BROWSER_BUILD)
  set(BROWSER_COMPILE_OPTIMIZATION -O1)
  set(BROWSER_LINK_OPTIMIZATION -O1)
  set(BROWSER_SCRIPT_MINIFIER)
else()
  # The module's size is what a first visit waits for: the smallest code (-Oz beats -Os for both
  # compressions), for each file's LTO code and for the code the link generates from it.
  set(BROWSER_COMPILE_OPTIMIZATION -Oz -flto)
  set(BROWSER_LINK_OPTIMIZATION -Oz -flto)
  # Closure shortens the support script's runtime and the host's own script. Its externs know
  # DOM properties only through window, hence window.localStorage and the like;
  # scripts/closure/externs.js names what they lack.
  set(BROWSER_SCRIPT_MINIFIER --closure 1 "--closure-args=--externs=${CMAKE_SOURCE_DIR}/scripts/closure/externs.js")
  # A second whole pass over the linked module, for what em++'s own pass cannot see:
  #   --reorder-functions   the most called functions get the one-byte indices
  #   -Oz --converge        em++ optimizes before it drops the exports and imports the script
  #                         turned out not to need; repeated until nothing changes, the pass
  #                         finds what those kept alive
  #   --always-inline-max-function-size=6
  #                         -Oz leaves the compiler's one-line helpers (libc++'s accessors,
  #                         iterator wrappers) as functions called from hundreds of places, and
  #                         their callers are smaller with them inlined; 6 measured best
  #   --low-memory-unused   the first 1024 bytes of memory hold nothing (em++ places data from
  #                         1024 on), so constant offsets fold into loads and stores
  #   --ignore-implicit-traps
  #                         loads, stores and arithmetic never trap in a correct program (the
  #                         aborts stay), so those whose value is unused may go or move
  #   --enable-mutable-globals
  #                         only the features em++ targets, so that none is brought in
  find_program(WASM_OPT wasm-opt REQUIRED)
  set(BROWSER_MODULE_REOPTIMIZER ${WASM_OPT} --reorder-functions -Oz --converge
      --always-inline-max-function-size=6 --low-memory-unused --ignore-implicit-traps
      --enable-mutable-globals)
endif()

function(set_browser_compile_options target)
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_include_directories(${target} SYSTEM PUBLIC ${BROWSER_INCLUDE_DIR})
  # Shared code throws nothing; without exceptions the library's inline throws become aborts and
  # their support leaves the download.
  target_compile_options(${target} PRIVATE ${BROWSER_COMPILE_OPTIMIZATION} -fno-rtti -fno-exceptions ${ORBELUNE_WARNINGS})
endfunction()

# add_browser_module(TARGET [MODULE_NAME name] [SERVE_FROM folder] source...)
# A module linked with the framework's object library. The loader script starts a module by the
# name its shell gives (Shell::module_name), Module unless MODULE_NAME says otherwise, as
# Shell::resolved() names it: the two must agree. SERVE_FROM names the static folder that serves
# the module as app.wasm with app-runtime.js beside it; the copy is made at every build, not only
# after a link, so that the build run last is the one served even when the edit loop's build was
# there meanwhile.
function(add_browser_module target)
  cmake_parse_arguments(PARSE_ARGV 1 MODULE "" "MODULE_NAME;SERVE_FROM" "")
  if(NOT MODULE_MODULE_NAME)
    set(MODULE_MODULE_NAME Module)
  endif()
  add_executable(${target} ${MODULE_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PRIVATE pwa::browser)
  set_browser_compile_options(${target})
  target_link_options(${target} PRIVATE
    ${BROWSER_LINK_OPTIMIZATION} -sMALLOC=emmalloc
    -sMODULARIZE=1 -sEXPORT_NAME=${MODULE_MODULE_NAME}
    -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1
    -sINCOMING_MODULE_JS_API=[locateFile,print,printErr,onAbort,noInitialRun]
    -sEXPORTED_RUNTIME_METHODS=[callMain]
    -sDYNAMIC_EXECUTION=0 -sEXIT_RUNTIME=0
    # Every browser that runs the module has TextDecoder: no fallback decoder in the script.
    -sTEXTDECODER=2
    ${BROWSER_SCRIPT_MINIFIER})
  if(MODULE_SERVE_FROM)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME app-runtime SUFFIX ".js")
    add_custom_target(${target}_web ALL
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE_DIR:${target}>/app-runtime.wasm ${MODULE_SERVE_FROM}/app.wasm
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE_DIR:${target}>/app-runtime.js ${MODULE_SERVE_FROM}/app-runtime.js
      DEPENDS ${target}
      VERBATIM)
  endif()
  if(BROWSER_MODULE_REOPTIMIZER)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${BROWSER_MODULE_REOPTIMIZER}
        $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.wasm
        -o $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.wasm
      VERBATIM)
  endif()
  if(BROWSER_SCRIPT_MINIFIER)
    set_property(TARGET ${target} PROPERTY RULE_LAUNCH_LINK
      "${CMAKE_COMMAND} -E env EM_CLOSURE_COMPILER=${CMAKE_SOURCE_DIR}/scripts/closure-compiler")
  endif()
endfunction()

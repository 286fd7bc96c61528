# A manual page for each program, made by help2man from its own `--help` and `--version`, so the
# page says what the program says. Gzipped (-n: no name or time in the header) for share/man.
find_program(HELP2MAN help2man REQUIRED)
set(ORBELUNE_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(ORBELUNE_MAN_PAGES)

# NAME is the program's target, WHATIS the one line that apropos shows.
function(orbelune_man_page target whatis)
  set(page ${ORBELUNE_MAN_DIR}/${target}.1)
  set(see_also ${ORBELUNE_MAN_DIR}/${target}.h2m)
  # Written only when it changed, so that a new configure remakes no page.
  string(CONCAT see_also_text "[SEE ALSO]\n${ARGN}\n.PP\nREADME.md and README.api.md in "
         "share/doc/orbelune under the install prefix (/usr/share/doc/orbelune for the package).\n")
  file(CONFIGURE OUTPUT ${see_also} CONTENT "${see_also_text}" @ONLY)
  # The help text names the serving address, which ORBELUNE_ADDRESS would change: the page
  # shows the default.
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E env --unset=ORBELUNE_ADDRESS
            ${HELP2MAN} --no-info --name=${whatis} --include=${see_also} --output=${page}
            $<TARGET_FILE:${target}>
    COMMAND gzip -9nf ${page}
    DEPENDS ${target} ${see_also}
    VERBATIM)
  set(ORBELUNE_MAN_PAGES ${ORBELUNE_MAN_PAGES} ${page}.gz PARENT_SCOPE)
endfunction()

orbelune_man_page(orbelune "serve the Orbelune home page" ".BR orbelune\\-api (1)")
orbelune_man_page(orbelune-api "the Orbelune site API and its owner's commands"
                  ".BR orbelune (1)")
orbelune_man_page(pwa-precompress "write the gzip and brotli forms beside a folder's files"
                  ".BR orbelune (1)")
add_custom_target(man_pages ALL DEPENDS ${ORBELUNE_MAN_PAGES})
install(FILES ${ORBELUNE_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

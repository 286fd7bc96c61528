# Run by `cmake --install`: writes the systemd units with the paths of this very install, so a
# prefix given only at install time (`--prefix`) is the one the units name, and installs them.
# DESTDIR moves where the files land, never what they name: a staged tree is copied as it is.
# Expects UNIT_SOURCES (the folder of the *.service.in), BUILD_DIR, and the GNUInstallDirs
# folders BIN_DIR, DATA_DIR, DOC_DIR and UNIT_DIR, each relative to the prefix or absolute.
foreach(name BIN_DIR DATA_DIR DOC_DIR UNIT_DIR)
  if(IS_ABSOLUTE "${${name}}")
    set(full_${name} "${${name}}")
  else()
    set(full_${name} "${CMAKE_INSTALL_PREFIX}/${${name}}")
  endif()
endforeach()
set(ORBELUNE_BIN_DIR "${full_BIN_DIR}")
set(ORBELUNE_DATA_DIR "${full_DATA_DIR}/orbelune")
set(ORBELUNE_DOC_DIR "${full_DOC_DIR}")

# A folder of their own for each destination: installs side by side (a package made while
# another install runs) must not fill in each other's units.
string(MD5 destination "$ENV{DESTDIR}|${full_UNIT_DIR}|${full_BIN_DIR}")
set(written "${BUILD_DIR}/systemd/${destination}")
file(GLOB unit_templates "${UNIT_SOURCES}/*.service.in")
set(units)
foreach(template IN LISTS unit_templates)
  get_filename_component(unit "${template}" NAME_WLE)
  configure_file("${template}" "${written}/${unit}" @ONLY)
  list(APPEND units "${written}/${unit}")
endforeach()
file(INSTALL DESTINATION "${full_UNIT_DIR}" TYPE FILE FILES ${units})

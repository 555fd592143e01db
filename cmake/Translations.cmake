# The message catalogue: extract the template from the sources, merge the
# German catalogue with it, compile it next to the programs and install it.
# Both catalogue headers name the project version: the template's through
# xgettext, the German catalogue's through configure_file.
file(GLOB_RECURSE NAVK_I18N_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h)
set(NAVK_POT ${CMAKE_BINARY_DIR}/po/default.pot)
set(NAVK_SOURCE_PO ${CMAKE_BINARY_DIR}/po/de.source.po)
set(NAVK_MERGED_PO ${CMAKE_BINARY_DIR}/po/de.po)
configure_file(${CMAKE_SOURCE_DIR}/po/de.po ${NAVK_SOURCE_PO} @ONLY)
set(NAVK_MO ${CMAKE_BINARY_DIR}/locale/de/LC_MESSAGES/default.mo)

add_custom_command(OUTPUT ${NAVK_POT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/po
  COMMAND ${XGETTEXT} --from-code=UTF-8 --language=C++ --keyword=tr --keyword=NAVK_TRF:1 --keyword=N_
          --package-name=navk-manager --package-version=${PROJECT_VERSION} --no-location --sort-output
          -o ${NAVK_POT} ${NAVK_I18N_SOURCES}
  # The configured catalogue changes with the version, and so must the header.
  DEPENDS ${NAVK_I18N_SOURCES} ${NAVK_SOURCE_PO}
  COMMENT "Extracting the message template"
  VERBATIM)
add_custom_command(OUTPUT ${NAVK_MO}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/locale/de/LC_MESSAGES
  COMMAND ${MSGMERGE} --quiet --no-fuzzy-matching -o ${NAVK_MERGED_PO} ${NAVK_SOURCE_PO} ${NAVK_POT}
  COMMAND ${MSGFMT} --check -o ${NAVK_MO} ${NAVK_MERGED_PO}
  DEPENDS ${NAVK_POT} ${NAVK_SOURCE_PO}
  COMMENT "Compiling the German message catalogue"
  VERBATIM)
add_custom_target(translations ALL DEPENDS ${NAVK_MO})
install(FILES ${NAVK_MO} DESTINATION ${CMAKE_INSTALL_DATADIR}/navk-manager/locale/de/LC_MESSAGES)

# A catalogue for the tests that maps a few messages to markers.
set(NAVK_TEST_MO ${CMAKE_BINARY_DIR}/tests/locale/de/LC_MESSAGES/default.mo)
add_custom_command(OUTPUT ${NAVK_TEST_MO}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/tests/locale/de/LC_MESSAGES
  COMMAND ${MSGFMT} --check -o ${NAVK_TEST_MO} ${CMAKE_SOURCE_DIR}/tests/data/i18n/marker.po
  DEPENDS ${CMAKE_SOURCE_DIR}/tests/data/i18n/marker.po
  VERBATIM)
add_custom_target(test_translations ALL DEPENDS ${NAVK_TEST_MO})

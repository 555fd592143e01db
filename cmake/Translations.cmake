# The message catalogues: extract the template from the sources, merge each
# catalogue po/<language>.po with it, compile it next to the programs and
# install it. The texts in the sources are German, so every other catalogue
# must give each of them a text of its own: the build fails and names the
# texts that have none. Each catalogue's header names the project version:
# the template's through xgettext, the catalogues' through configure_file.
file(GLOB_RECURSE NAVK_I18N_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h)
set(NAVK_POT ${CMAKE_BINARY_DIR}/po/default.pot)
find_program(MSGATTRIB msgattrib REQUIRED)

# Every way the sources mark a text for the catalogue (platform/i18n.h).
add_custom_command(OUTPUT ${NAVK_POT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/po
  COMMAND ${XGETTEXT} --from-code=UTF-8 --language=C++ --keyword=tr --keyword=NAVK_TRF:1 --keyword=N_
          --keyword=trn:1,2 --keyword=NAVK_TRFN:1,2
          --package-name=navk-manager --package-version=${PROJECT_VERSION} --no-location --sort-output
          -o ${NAVK_POT} ${NAVK_I18N_SOURCES}
  # The configured catalogues change with the version, and so must the header.
  DEPENDS ${NAVK_I18N_SOURCES} ${CMAKE_SOURCE_DIR}/CMakeLists.txt
  COMMENT "Extracting the message template"
  VERBATIM)

set(NAVK_CATALOGUES)
foreach(language IN LISTS NAVK_LANGUAGES)
  set(source_po ${CMAKE_BINARY_DIR}/po/${language}.source.po)
  set(merged_po ${CMAKE_BINARY_DIR}/po/${language}.po)
  set(mo ${CMAKE_BINARY_DIR}/${NAVK_LOCALE_DIR_NAME}/${language}/LC_MESSAGES/default.mo)
  configure_file(${CMAKE_SOURCE_DIR}/po/${language}.po ${source_po} @ONLY)
  set(check)
  if(NOT language STREQUAL NAVK_SOURCE_LANGUAGE)
    set(check COMMAND ${CMAKE_COMMAND} -DCATALOGUE=${merged_po} -DSOURCE=po/${language}.po
                      -DMSGATTRIB=${MSGATTRIB}
                      -P ${CMAKE_SOURCE_DIR}/cmake/CheckCatalogue.cmake)
  endif()
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/${NAVK_LOCALE_DIR_NAME}/${language}/LC_MESSAGES
    COMMAND ${MSGMERGE} --quiet --no-fuzzy-matching -o ${merged_po} ${source_po} ${NAVK_POT}
    ${check}
    COMMAND ${MSGFMT} --check -o ${mo} ${merged_po}
    DEPENDS ${NAVK_POT} ${source_po} ${CMAKE_SOURCE_DIR}/cmake/CheckCatalogue.cmake
    COMMENT "Compiling the message catalogue ${language}"
    VERBATIM)
  list(APPEND NAVK_CATALOGUES ${mo})
  install(FILES ${mo} DESTINATION ${NAVK_LOCALE_INSTALL_DIR}/${language}/LC_MESSAGES)
endforeach()
add_custom_target(translations ALL DEPENDS ${NAVK_CATALOGUES})

# A catalogue for the tests that maps a few messages to markers.
set(NAVK_TEST_MO ${CMAKE_BINARY_DIR}/tests/locale/de/LC_MESSAGES/default.mo)
add_custom_command(OUTPUT ${NAVK_TEST_MO}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/tests/locale/de/LC_MESSAGES
  COMMAND ${MSGFMT} --check -o ${NAVK_TEST_MO} ${CMAKE_SOURCE_DIR}/tests/data/i18n/marker.po
  DEPENDS ${CMAKE_SOURCE_DIR}/tests/data/i18n/marker.po
  VERBATIM)
add_custom_target(test_translations ALL DEPENDS ${NAVK_TEST_MO})

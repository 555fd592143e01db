# Installation beyond the programs and the catalogue, and the Debian package.
#
#   cmake --install build [--prefix DIR]      installs into DIR (default /usr/local)
#   (cd build && cpack -G DEB)                builds navk-manager_<version>_<arch>.deb

set(NAVK_PACKAGING ${PROJECT_SOURCE_DIR}/packaging)

# udev reads its rules from /lib/udev/rules.d on Debian 12 (the udevdir of
# pkg-config's udev module there); a package for another system may name its
# own folder. Relative folders are taken below the install prefix.
set(NAVK_UDEV_RULES_DIR "" CACHE STRING "Folder of the udev rule (default: /lib/udev/rules.d for prefix /usr, else PREFIX/lib/udev/rules.d)")

install(FILES ${NAVK_PACKAGING}/navk-manager.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${NAVK_PACKAGING}/icons/navk-manager.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${NAVK_PACKAGING}/icons/navk-manager.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)

# The release these files describe: the project version, and the date of the
# release it was made for.
set(NAVK_RELEASE_DATE 2026-12-13)
set(NAVK_RELEASE_DATE_RFC2822 "Sun, 13 Dec 2026 12:00:00 +0000")
configure_file(${NAVK_PACKAGING}/de.tovalin_electronic.navk_manager.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/de.tovalin_electronic.navk_manager.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/de.tovalin_electronic.navk_manager.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
configure_file(${NAVK_PACKAGING}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
set(NAVK_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/navk-manager)
install(FILES ${NAVK_PACKAGING}/copyright DESTINATION ${NAVK_DOC_DIR})
# The folder follows the prefix the install runs with, which for the package
# is /usr, whatever the build folder was configured with.
install(CODE "
  set(udev_dir \"${NAVK_UDEV_RULES_DIR}\")
  if(NOT udev_dir)
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      set(udev_dir /lib/udev/rules.d)
    else()
      set(udev_dir lib/udev/rules.d)
    endif()
  endif()
  if(NOT IS_ABSOLUTE \"\${udev_dir}\")
    set(udev_dir \"\${CMAKE_INSTALL_PREFIX}/\${udev_dir}\")
  endif()
  file(INSTALL DESTINATION \"\${udev_dir}\" TYPE FILE FILES \"${NAVK_PACKAGING}/70-navk-dongle.rules\")
")

# Manual pages from the programs' own help, so that they never disagree:
# navkctl's help is a manual already and is laid out as one; navk-manager's
# short usage goes through help2man.
find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)
set(NAVK_MAN_DIR ${CMAKE_BINARY_DIR}/man)
string(TIMESTAMP NAVK_MAN_DATE "%B %Y" UTC)
add_custom_command(OUTPUT ${NAVK_MAN_DIR}/navkctl.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${NAVK_MAN_DIR}
  COMMAND $<TARGET_FILE:navkctl> --help > ${NAVK_MAN_DIR}/navkctl.txt
  COMMAND awk -v name=navkctl -v section=1 -v "date=${NAVK_MAN_DATE}" -v "source=navk-manager ${PROJECT_VERSION}"
          -v "manual=User Commands" -f ${NAVK_PACKAGING}/man/manual-to-man.awk ${NAVK_MAN_DIR}/navkctl.txt > ${NAVK_MAN_DIR}/navkctl.1
  COMMAND ${GZIP} -n -9 -f ${NAVK_MAN_DIR}/navkctl.1
  DEPENDS navkctl ${NAVK_PACKAGING}/man/manual-to-man.awk
  COMMENT "Writing the manual page navkctl(1)"
  VERBATIM)
add_custom_command(OUTPUT ${NAVK_MAN_DIR}/navk-manager.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${NAVK_MAN_DIR}
  COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1
          "--name=set up Navk sensor devices through the USB Dongle"
          --include=${NAVK_PACKAGING}/man/navk-manager.h2m
          --output=${NAVK_MAN_DIR}/navk-manager.1 ./$<TARGET_FILE_NAME:navk-manager>
  COMMAND ${GZIP} -n -9 -f ${NAVK_MAN_DIR}/navk-manager.1
  # help2man runs the program through the shell, unquoted: named from its own
  # folder, a checkout whose path has blanks in it still works.
  WORKING_DIRECTORY $<TARGET_FILE_DIR:navk-manager>
  DEPENDS navk-manager ${NAVK_PACKAGING}/man/navk-manager.h2m
  COMMENT "Writing the manual page navk-manager(1)"
  VERBATIM)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${GZIP} -n -9 -c ${CMAKE_BINARY_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(package_documents ALL DEPENDS ${NAVK_MAN_DIR}/navkctl.1.gz ${NAVK_MAN_DIR}/navk-manager.1.gz
                                        ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${NAVK_DOC_DIR})
install(FILES ${NAVK_MAN_DIR}/navkctl.1.gz ${NAVK_MAN_DIR}/navk-manager.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME navk-manager)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "tovalin-electronic")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "setup tool for Navk sensor devices")
set(CPACK_PACKAGE_DESCRIPTION "Navk-Manager sets up the industrial sensor devices of the Navk line
through their USB Dongle (an FTDI FT232R or FT-X serial adapter): it reads and
edits all parameters with their live values, keeps parameter sets in INI
files, programs the hardware ID from a JSON catalogue and flashes firmware
from Intel HEX files. navkctl does the same from scripts and production
lines. A built-in simulated device lets it run without hardware.")
# Not yet decided by the owner: a real maintainer address (see the copyright
# file for the licence).
set(CPACK_PACKAGE_CONTACT "Navk-Manager maintainers <navk-manager@tovalin-electronic.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own texts in the standard dialogs, in the window's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
set(CPACK_STRIP_FILES ON)
# The package installs below /usr, plus the udev rule in /lib/udev/rules.d.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
include(CPack)

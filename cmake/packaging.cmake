# Installed layout: a program folder holding both programs with their Help
# folder and default settings, as in the build folder, plus the marker that
# sends the settings to the user's configuration folder; links in bin/ and
# the desktop entry. `cpack -G DEB` in the build folder makes the package.

set(ZARN_INSTALL_PROGRAM_DIR lib/zarn-edit)
set(ZARN_INSTALL_MARKER zarn-edit.installed) # settingslocation.h's kInstalledMarker

set(staging ${CMAKE_BINARY_DIR}/install-staging)
file(MAKE_DIRECTORY ${staging}/bin)
file(WRITE ${staging}/${ZARN_INSTALL_MARKER}
  "Zarn Edit was installed here; its settings live in the user's configuration folder.\n")
# Relative, so a package unpacked anywhere still finds its programs; the
# programs find their folder through /proc/self/exe, past the link.
foreach(program zarnedit zarn)
  file(CREATE_LINK ../${ZARN_INSTALL_PROGRAM_DIR}/${program} ${staging}/bin/${program} SYMBOLIC)
endforeach()

install(TARGETS zarnedit zarn RUNTIME DESTINATION ${ZARN_INSTALL_PROGRAM_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/Help DESTINATION ${ZARN_INSTALL_PROGRAM_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/Zarn_Edit.ini ${staging}/${ZARN_INSTALL_MARKER}
  DESTINATION ${ZARN_INSTALL_PROGRAM_DIR})
install(FILES ${staging}/bin/zarnedit ${staging}/bin/zarn DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/resources/zarn-edit.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/zarn-edit.svg
  DESTINATION share/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zarn-edit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zarn Edit developers")
set(CPACK_PACKAGE_CONTACT "Zarn Edit developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Editor for ZarnSC text-game scripts")
set(CPACK_PACKAGE_DESCRIPTION
  "Zarn Edit edits, colours, checks and compiles scripts written in the ZarnSC notation. The zarn command compiles, colours and checks them without a display.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zarn Edit developers")
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
# Loaded at run time, so the library scan cannot see them: the window system
# plugins and the SVG reader for the icons.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

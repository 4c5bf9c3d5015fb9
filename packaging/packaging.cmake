# Desktop integration and the Debian package. Included from the top-level CMakeLists
# because CPack reads its settings from the top-level scope.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tessarine.desktop DESTINATION share/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tessarine.png DESTINATION share/icons/hicolor/128x128/apps)

set(CPACK_PACKAGE_NAME tessarine)
set(CPACK_PACKAGE_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
set(CPACK_PACKAGE_VERSION_MINOR ${PROJECT_VERSION_MINOR})
# The project's version has no patch number; Debian versions carry three parts.
set(CPACK_PACKAGE_VERSION_PATCH 0)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Overlay two photographs of a flat object, such as both faces of a board")
set(CPACK_PACKAGE_DESCRIPTION
  "Tessarine loads a picture of each face of a flat object, lets the user mirror or turn each one and drag four corner handles onto matching features, then shows both pictures rectified one over the other with an adjustable mix, so that features seen on one face can be located on the other. Coloured marks can be placed on the overlay.")
set(CPACK_PACKAGE_CONTACT "Tessarine developers <tessarine@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps declares the runtime libraries the binary links against (SDL2, GLEW,
# GTK 3, libpng, libjpeg, libwebp and their kin), so apt pulls them in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

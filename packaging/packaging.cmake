# Desktop integration and the Debian package on Linux, a zip and an installer on Windows.
# Included from the top-level CMakeLists because CPack reads its settings from the
# top-level scope.
if(WIN32)
  # The zip holds the program, the README and the licence notices of everything linked
  # into the .exe: the libraries built from Debian's sources (their debian/copyright
  # files, collected by scripts/build-windows), mingw-w64's and GCC's runtimes, and the
  # fonts whose glyphs are embedded (the console font and GNU Unifont).
  install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION .)
  install(DIRECTORY ${TESSARINE_WINDOWS_DEPS}/licences/ DESTINATION licences)
  install(FILES /usr/share/doc/mingw-w64-x86-64-dev/copyright DESTINATION licences RENAME mingw-w64-runtime.txt)
  install(FILES /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright DESTINATION licences
          RENAME gcc-runtime.txt)
  install(FILES /usr/share/doc/console-setup-linux/copyright DESTINATION licences RENAME console-font.txt)
  install(FILES /usr/share/doc/unifont/copyright DESTINATION licences RENAME unifont.txt)
  # The installer (packaging/windows/tessarine.nsi) holds the same files as the zip.
  set(TESSARINE_SETUP ${CMAKE_BINARY_DIR}/tessarine-${PROJECT_VERSION}-windows-x64-setup.exe)
  add_custom_command(OUTPUT ${TESSARINE_SETUP}
    COMMAND ${CMAKE_COMMAND} -DBINARY_DIR=${CMAKE_BINARY_DIR} -DSTAGE=${CMAKE_BINARY_DIR}/setup-stage
            -DICON=${CMAKE_CURRENT_LIST_DIR}/tessarine.png -DVERSION=${PROJECT_VERSION} -DOUTFILE=${TESSARINE_SETUP}
            -P ${CMAKE_CURRENT_LIST_DIR}/windows/make_installer.cmake
    DEPENDS tessarine ${CMAKE_CURRENT_LIST_DIR}/windows/make_installer.cmake ${CMAKE_CURRENT_LIST_DIR}/windows/tessarine.nsi
            ${CMAKE_CURRENT_LIST_DIR}/tessarine.png ${CMAKE_SOURCE_DIR}/README.md
    COMMENT "Building the Windows installer")
  add_custom_target(tessarine-setup DEPENDS ${TESSARINE_SETUP})
else()
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/tessarine.desktop DESTINATION share/applications)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/tessarine.png DESTINATION share/icons/hicolor/128x128/apps)
  # The session file's type; Debian's shared-mime-info rebuilds its database from this
  # folder whenever a package adds or removes a file there.
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/tessarine-mime.xml DESTINATION share/mime/packages RENAME tessarine.xml)
endif()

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
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME tessarine-${PROJECT_VERSION}-windows-x64)
  set(CPACK_STRIP_FILES ON)
endif()
include(CPack)

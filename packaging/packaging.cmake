# Desktop integration and the Debian package on Linux, a zip and an installer on Windows.
# Included from the top-level CMakeLists because CPack reads its settings from the
# top-level scope.
# The icon is drawn once, as an SVG; the PNG sizes desktops and Windows ask for are
# rendered from it.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(TESSARINE_ICON_SIZES 48 64 128 256)
set(TESSARINE_ICONS)
foreach(size IN LISTS TESSARINE_ICON_SIZES)
  set(icon ${CMAKE_BINARY_DIR}/icons/${size}/tessarine.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${icon} ${CMAKE_CURRENT_LIST_DIR}/tessarine.svg
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tessarine.svg
    COMMENT "Rendering the ${size} px icon")
  list(APPEND TESSARINE_ICONS ${icon})
endforeach()
add_custom_target(tessarine-icons ALL DEPENDS ${TESSARINE_ICONS})

if(WIN32)
  # The zip holds the program, the README and the licence notices of everything linked
  # into the .exe: the libraries built from Debian's sources (their debian/copyright
  # files, collected by scripts/build-windows), mingw-w64's and GCC's runtimes, and the
  # fonts whose glyphs are embedded (the console font, and GNU Unifont under the SIL Open
  # Font License), and the program's own licence.
  install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION .)
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION licences RENAME tessarine.txt)
  install(DIRECTORY ${TESSARINE_WINDOWS_DEPS}/licences/ DESTINATION licences)
  install(FILES /usr/share/doc/mingw-w64-x86-64-dev/copyright DESTINATION licences RENAME mingw-w64-runtime.txt)
  install(FILES /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright DESTINATION licences
          RENAME gcc-runtime.txt)
  install(FILES /usr/share/doc/console-setup-linux/copyright DESTINATION licences RENAME console-font.txt)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/licences/unifont.txt ${CMAKE_CURRENT_LIST_DIR}/licences/OFL-1.1.txt
          DESTINATION licences)
  # The installer (packaging/windows/tessarine.nsi) holds the same files as the zip.
  set(TESSARINE_SETUP ${CMAKE_BINARY_DIR}/tessarine-${PROJECT_VERSION}-windows-x64-setup.exe)
  add_custom_command(OUTPUT ${TESSARINE_SETUP}
    COMMAND ${CMAKE_COMMAND} -DBINARY_DIR=${CMAKE_BINARY_DIR} -DSTAGE=${CMAKE_BINARY_DIR}/setup-stage
            -DICON=${CMAKE_BINARY_DIR}/icons/256/tessarine.png -DVERSION=${PROJECT_VERSION} -DOUTFILE=${TESSARINE_SETUP}
            -P ${CMAKE_CURRENT_LIST_DIR}/windows/make_installer.cmake
    DEPENDS tessarine ${CMAKE_CURRENT_LIST_DIR}/windows/make_installer.cmake ${CMAKE_CURRENT_LIST_DIR}/windows/tessarine.nsi
            ${CMAKE_BINARY_DIR}/icons/256/tessarine.png ${CMAKE_SOURCE_DIR}/README.md
    COMMENT "Building the Windows installer")
  add_custom_target(tessarine-setup DEPENDS ${TESSARINE_SETUP})
else()
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/tessarine.desktop DESTINATION share/applications)
  foreach(size IN LISTS TESSARINE_ICON_SIZES)
    install(FILES ${CMAKE_BINARY_DIR}/icons/${size}/tessarine.png DESTINATION share/icons/hicolor/${size}x${size}/apps)
  endforeach()
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/tessarine.svg DESTINATION share/icons/hicolor/scalable/apps)
  # The package's copyright file, in Debian's machine-readable format, with the full texts
  # of the licences it names that Debian does not keep in /usr/share/common-licenses.
  # The licence's text from `start` on (a licence file's title and copyright lines are
  # said in the copyright file's own fields).
  function(tessarine_copyright_paragraph file start variable)
    file(READ ${file} text)
    string(FIND "${text}" "${start}" from)
    string(SUBSTRING "${text}" ${from} -1 text)
    string(STRIP "${text}" text)
    string(REGEX REPLACE "\n\n+" "\n.\n" text "${text}")
    string(REPLACE "\n" "\n " text " ${text}")
    set(${variable} "${text}" PARENT_SCOPE)
  endfunction()
  tessarine_copyright_paragraph(${CMAKE_SOURCE_DIR}/LICENSE "Permission is hereby granted" EXPAT_TEXT)
  tessarine_copyright_paragraph(${CMAKE_CURRENT_LIST_DIR}/licences/OFL-1.1.txt "SIL OPEN FONT LICENSE" OFL_TEXT)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${CMAKE_BINARY_DIR}/copyright @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/copyright DESTINATION share/doc/tessarine)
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
  "Tessarine loads a picture of each face of a flat object, such as a circuit board, lets the user mirror or turn each one and drag four corner handles onto matching features, then shows both pictures rectified one over the other with an adjustable mix, so that features seen on one face can be located on the other. Align finds the board's drilled holes and outline in both pictures and places the handles itself. Photographs and large flatbed scans (TIFF, up to 200 megapixels) load with their progress shown. Coloured marks can be placed on the overlay; the work is kept in session files.")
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

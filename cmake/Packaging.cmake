# A Debian package of the install: `cpack` in a build folder (scripts/package.sh does it
# for a Release build).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME markora)
set(CPACK_PACKAGE_VENDOR "The Markora developers")
set(CPACK_PACKAGE_CONTACT "${MARKORA_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "draw on top of everything on your screen")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Markora lays a transparent sheet over every display and lets you draw on\n"
    "whatever is on screen: pen and highlighter strokes, lines, arrows with\n"
    "captions, rectangles, ellipses and formatted text, with undo, redo and\n"
    "clear. Captures with the marks go to the clipboard or a PNG file; a\n"
    "whiteboard offers a blank page.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/markora/markora")
# The libraries come from the binary; what Qt loads at run time does not show there:
# TIFF on the clipboard, the SVG icon, and the caption face.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debian 13 and later ship Qt's SVG plugins apart from the library.
execute_process(COMMAND dpkg-query -W -f=\${db:Status-Status} qt6-svg-plugins
    OUTPUT_VARIABLE svg_plugins_status ERROR_QUIET)
if(svg_plugins_status STREQUAL "installed")
    set(MARKORA_SVG_PACKAGE qt6-svg-plugins)
else()
    set(MARKORA_SVG_PACKAGE libqt6svg6)
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-image-formats-plugins, ${MARKORA_SVG_PACKAGE}, fonts-quicksand")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)

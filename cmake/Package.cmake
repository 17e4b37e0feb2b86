# The Debian package: CPack's DEB generator over the files `cmake --install` installs, with the
# run-time dependencies computed from the binary (dpkg-shlibdeps). scripts/package builds it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vovureru)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Vovureru maintainers <maintainers@vovureru.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bar of shortcuts along the bottom of the screen")
set(CPACK_PACKAGE_DESCRIPTION "\
An application dock for the X11 desktop: a small bar with the buttons Add,
Settings and Close at the bottom-left of the screen, and one shaped window
per shortcut in a row along the bottom edge. Icons grow under the pointer,
open their target on a click and keep their place from one start to the
next.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Images in more formats and SVG icons come from Qt's plugins, opening targets from xdg-open:
# the dock runs without them, with less to show and open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins, libqt6svg6, xdg-utils")
include(CPack)

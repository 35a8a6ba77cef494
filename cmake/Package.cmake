# `cpack -G DEB` in a build folder makes kinlore_<version>_<arch>.deb from
# what `cmake --install` installs under /usr. Its dependencies are the
# shared libraries the programs link (found by dpkg-shlibdeps) and what
# they load or start at run time besides.
set(CPACK_PACKAGE_NAME kinlore)
set(CPACK_PACKAGE_VENDOR "The Kinlore developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "genealogy suite: Kinlore II, Kinlore Editor and Tempolin")
set(CPACK_PACKAGE_DESCRIPTION
    "Kinlore II keeps a family-history database as GEDCOM data: it edits, charts,
searches and reports on it. Kinlore Editor edits its interface formats,
extensions and scripts; Tempolin calculates with GEDCOM dates and spans.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The install writes the programs' paths into the desktop and bus files:
# with DESTDIR it sees the package's own prefix, /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Kinlore developers")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded or started, not linked: the web engine's helper process, the SVG
# icon plug-in, Python and its bus binding for scripts, the session bus,
# the spelling dictionary, and the desktop's MIME and icon databases.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6webenginecore6-bin, libqt6svg6, python3, python3-dbus, dbus-session-bus | default-dbus-session-bus, hunspell-en-us, shared-mime-info, hicolor-icon-theme")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "qt6-image-formats-plugins, qt6-wayland, qt6-speech-speechd-plugin, adwaita-icon-theme, xdg-utils")
include(CPack)

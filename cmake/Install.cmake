# What `cmake --install` (and `make install`) puts where, under the prefix:
#   bin/                      the three programs
#   share/kinlore/resources   their resource files (the programs look there
#                             when no "resources" folder stands beside them)
#   share/kinlore/ol          the OpenLayers library of the map cells
#   share/applications, share/metainfo, share/mime/packages,
#   share/icons/hicolor, share/dbus-1/services
#                             what the desktop needs to list the programs,
#                             open their documents with them and start them
#                             on a bus request
#   the kinlore Python module where that prefix's python3 looks for modules.
# Files that name the installed programs are written at install time, so
# that `cmake --install --prefix` and DESTDIR both give the right paths.

install(TARGETS kinlore kinlore-editor tempolin RUNTIME DESTINATION bin)
install(DIRECTORY "${CMAKE_SOURCE_DIR}/resources/" DESTINATION share/kinlore/resources
        PATTERN "desktop" EXCLUDE)
if(TARGET kl_openlayers)
  # The build may have found no npm registry: then the maps go without.
  install(DIRECTORY "${CMAKE_BINARY_DIR}/bin/ol" DESTINATION share/kinlore OPTIONAL)
endif()

set(kl_desktop "${CMAKE_SOURCE_DIR}/resources/desktop")
set(kl_programs org.kinlore.KinloreII org.kinlore.KinloreEditor org.kinlore.Tempolin)
foreach(program ${kl_programs})
  install(FILES "${kl_desktop}/${program}.metainfo.xml" DESTINATION share/metainfo)
  install(FILES "${kl_desktop}/icons/${program}.svg" DESTINATION share/icons/hicolor/scalable/apps)
  foreach(size 16 24 32 48 64 128 256)
    install(FILES "${kl_desktop}/icons/${size}/${program}.png" DESTINATION share/icons/hicolor/${size}x${size}/apps)
  endforeach()
endforeach()
install(FILES "${kl_desktop}/kinlore.xml" DESTINATION share/mime/packages)

# GEDCOM files have their type in the shared MIME database of current
# desktops; an older database without it gets it from us.
set(kl_gedcom_known OFF)
foreach(folder /usr/share /usr/local/share)
  if(EXISTS "${folder}/mime/packages/freedesktop.org.xml")
    file(STRINGS "${folder}/mime/packages/freedesktop.org.xml" kl_gedcom LIMIT_COUNT 1 REGEX "type=\"application/x-gedcom\"")
    if(kl_gedcom)
      set(kl_gedcom_known ON)
    endif()
  endif()
endforeach()
if(kl_gedcom_known)
  set(kl_gedcom_declare OFF)
else()
  set(kl_gedcom_declare ON)
endif()
set(KL_DECLARE_GEDCOM_MIME ${kl_gedcom_declare} CACHE BOOL
    "Install a MIME type for GEDCOM files (for systems that lack application/x-gedcom)")
if(KL_DECLARE_GEDCOM_MIME)
  install(FILES "${kl_desktop}/kinlore-gedcom.xml" DESTINATION share/mime/packages)
endif()

# Where the prefix's python3 finds modules: Debian's own folder for /usr,
# its versioned local folder for any other prefix (/usr/local is on the
# path; another prefix needs PYTHONPATH). Relative to the prefix unless
# absolute.
find_package(Python3 COMPONENTS Interpreter)
set(kl_python_minor 3.${Python3_VERSION_MINOR})
if(NOT Python3_FOUND)
  set(kl_python_minor 3)
endif()
set(KL_PYTHON_DIR "" CACHE STRING "Folder of the installed kinlore Python module (empty: chosen by the prefix)")

install(CODE "
set(KL_DESKTOP_SOURCE \"${kl_desktop}\")
set(KL_DESKTOP_WORK \"${CMAKE_BINARY_DIR}/desktop\")
set(KL_DESKTOP_PROGRAMS \"${kl_programs}\")
set(KL_PYTHON_MODULE \"${CMAKE_SOURCE_DIR}/resources/KinloreIIAppSupport/Modules/kinlore.py\")
set(KL_PYTHON_DIR \"${KL_PYTHON_DIR}\")
set(KL_PYTHON_VERSIONED_DIR \"lib/python${kl_python_minor}/dist-packages\")
")
install(SCRIPT "${CMAKE_SOURCE_DIR}/cmake/InstallDesktop.cmake")

# Packages: a .deb from a Linux build, a zip from the Windows cross build.
set(CPACK_PACKAGE_NAME ttf2kelmu)
set(CPACK_PACKAGE_VENDOR "the ttf2kelmu authors")
set(CPACK_PACKAGE_CONTACT "ttf2kelmu authors <ttf2kelmu@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "convert bitmap fonts (TrueType, BDF, PCF) to kelmu font files")
# dpkg shows the extended description as it stands, so it is wrapped here,
# below 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "ttf2kelmu writes the bitmap strikes of a font as kelmu cell files, one file
of single-byte codes and one of the 94 x 94 double-byte grid for each strike
up to 15 pixels high. It reads TrueType and OpenType fonts and collections
with embedded bitmaps, X11 bitmap fonts in BDF and PCF, and any of them
gzip-compressed.

kelmu2png draws such a file as a PNG image, to check the cells by eye.")
set(CPACK_STRIP_FILES ON)
if(MINGW)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ttf2kelmu-${PROJECT_VERSION}-win32)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
  # The library versions come from the binaries as built, zlib's among them;
  # FreeType, loaded at the first drawing, is not among the binary's own.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  if(KELMU_FREETYPE_AT_FIRST_USE)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfreetype6")
  endif()
  # Owner root and the modes dpkg expects, whatever the umask of the build.
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # Debian's own files (copyright, changelog.gz) and compressed manual pages
  # go into the staged tree only, so that "cmake --install" keeps the plain
  # pages and the LICENSE.
  set(CPACK_KELMU_STRIP "${CMAKE_STRIP}")
  set(CPACK_KELMU_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
  set(CPACK_KELMU_DOC_DIR "${CMAKE_INSTALL_DOCDIR}")
  set(CPACK_KELMU_MAN_DIR "${CMAKE_INSTALL_MANDIR}")
  set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/deb_tree.cmake")
endif()
include(CPack)

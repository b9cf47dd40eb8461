# A Debian package of both programs: `make package` (or `cpack` in a build
# tree) writes tagwise_VERSION_ARCH.deb into the build tree. Its
# dependencies are the Debian packages of the libraries the programs link,
# found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tagwise)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tagwise developers <tagwise@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert MEDLINE-type reference exports into RIS files")
set(CPACK_PACKAGE_DESCRIPTION
    "Tagwise converts reference files exported from PubMed and five older\n"
    "literature services into RIS records for reference managers. It comes\n"
    "as a desktop window (tagwise) that takes files by drag and drop, and a\n"
    "command line (tagwise-convert) for batches and pipelines.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)

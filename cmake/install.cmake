# Where `cmake --install` puts tallix and its documents, and how CPack turns
# the same files into a Debian package (`cpack -G DEB` in the build tree).
include(GNUInstallDirs)

install(TARGETS tallix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/tallix.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# bash-completion loads a command's completion on demand from a file named
# after the command; zsh's compinit finds _tallix on its fpath.
install(FILES ${PROJECT_SOURCE_DIR}/completions/tallix.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tallix)
install(FILES ${PROJECT_SOURCE_DIR}/completions/_tallix DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME tallix)
set(CPACK_PACKAGE_VENDOR "the tallix developers")
set(CPACK_PACKAGE_CONTACT "the tallix developers <tallix@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "create and verify SFV listings of CRC-32 checksums")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/tallix/tallix")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is computed by dpkg-shlibdeps (package dpkg-dev) from the
# libraries that the binary links against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The summary above becomes the first line of the package's description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "tallix writes SFV listings, plain-text files that pair file names with
their CRC-32 checksums, and verifies the files that a listing names,
reporting each one and exiting with status 0 only when all of them were
found and matched. It can check the files in another directory than the
listing's and find files whose names changed in letter case or had their
spaces turned into underscores.")

# Moves _tallix to where Debian's zsh looks for it in a package.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb_zsh_completion.cmake)
include(CPack)

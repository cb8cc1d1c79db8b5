# Run by CPack on the staged files before it builds a package. Debian's zsh
# looks for the completions of packages under /usr in
# /usr/share/zsh/vendor-completions, not in /usr/share/zsh/site-functions,
# which is where `cmake --install` puts _tallix and where zsh looks on other
# systems and under /usr/local; so the .deb carries it there instead.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(zsh_dir "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/zsh")
  file(MAKE_DIRECTORY "${zsh_dir}/vendor-completions")
  file(RENAME "${zsh_dir}/site-functions/_tallix" "${zsh_dir}/vendor-completions/_tallix")
  file(REMOVE_RECURSE "${zsh_dir}/site-functions")
endif()

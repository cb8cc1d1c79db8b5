# Where `cmake --install` puts tallix and its documents; debian/ packages
# the same files.
include(GNUInstallDirs)

install(TARGETS tallix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/tallix.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# bash-completion loads a command's completion on demand from a file named
# after the command; zsh's compinit finds _tallix on its fpath, which holds
# share/zsh/site-functions under /usr/local, and under /usr on most systems
# (Debian's zsh reads /usr/share/zsh/vendor-completions instead).
install(FILES ${PROJECT_SOURCE_DIR}/completions/tallix.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tallix)
install(FILES ${PROJECT_SOURCE_DIR}/completions/_tallix DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

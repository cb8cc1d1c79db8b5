# Where `cmake --install` puts tallix and its documents; debian/ packages
# the same files. `cmake --install BUILD --prefix PREFIX --component
# uninstall` takes them away again, with the directories that the install
# made, and leaves every directory that was there before it.
include(GNUInstallDirs)

# Every file that the install writes, under the prefix, and how: its kind
# for install() (PROGRAMS or FILES), its source, its directory and its name.
set(tallix_installed "")
set(tallix_installs "")

# Notes a file to install into a directory under the prefix, under another
# name if one is given; the files are installed in the order noted, below.
function(tallix_install kind source directory)
  get_filename_component(name ${source} NAME)
  if(ARGC GREATER 3)
    set(name ${ARGV3})
  endif()
  list(APPEND tallix_installed ${directory}/${name})
  list(APPEND tallix_installs "${kind}|${source}|${directory}|${name}")
  set(tallix_installed ${tallix_installed} PARENT_SCOPE)
  set(tallix_installs ${tallix_installs} PARENT_SCOPE)
endfunction()

tallix_install(PROGRAMS $<TARGET_FILE:tallix> ${CMAKE_INSTALL_BINDIR} tallix)
tallix_install(FILES ${PROJECT_SOURCE_DIR}/doc/tallix.1 ${CMAKE_INSTALL_MANDIR}/man1)
# bash-completion loads a command's completion on demand from a file named
# after the command; zsh's compinit finds _tallix on its fpath, which holds
# share/zsh/site-functions under /usr/local, and under /usr on most systems
# (Debian's zsh reads /usr/share/zsh/vendor-completions instead).
tallix_install(FILES ${PROJECT_SOURCE_DIR}/completions/tallix.bash
  ${CMAKE_INSTALL_DATADIR}/bash-completion/completions tallix)
tallix_install(FILES ${PROJECT_SOURCE_DIR}/completions/_tallix ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
# The README installed is README.md without the parts that hold only in the
# source tree (building, installing, the developers' files), which it marks
# off between these two comments, so that what it points at is there
# wherever it is read.
set(source_only_begin "<!-- source tree only -->\n")
set(source_only_end "<!-- end of source tree only -->\n")
file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
while(TRUE)
  string(FIND "${readme}" "${source_only_begin}" begin)
  if(begin EQUAL -1)
    break()
  endif()
  string(FIND "${readme}" "${source_only_end}" end)
  if(end LESS begin)
    message(FATAL_ERROR "README.md: a source-tree-only part without its end")
  endif()
  string(LENGTH "${source_only_end}" end_length)
  math(EXPR after "${end} + ${end_length}")
  string(SUBSTRING "${readme}" 0 ${begin} kept)
  string(SUBSTRING "${readme}" ${after} -1 rest)
  string(CONCAT readme "${kept}" "${rest}")
endwhile()
file(WRITE ${PROJECT_BINARY_DIR}/README.md "${readme}")
tallix_install(FILES ${PROJECT_BINARY_DIR}/README.md ${CMAKE_INSTALL_DOCDIR})
tallix_install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_INSTALL_DOCDIR})

# Before any file is written, the install notes each directory on the way
# to them that does not exist yet, and so will be the install's own, in a
# record of the build tree for that prefix; installs into the same prefix
# add to it. The uninstall removes the files, then those directories that
# nothing else has filled since, deepest first, then the record.
set(tallix_directories ${tallix_installed})
list(TRANSFORM tallix_directories REPLACE "/[^/]*$" "")
list(REMOVE_DUPLICATES tallix_directories)
set(tallix_record_code "
  set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  string(MD5 key \"\${root}\")
  set(record \"${PROJECT_BINARY_DIR}/install_directories/\${key}.txt\")
")
install(CODE "${tallix_record_code}
  set(made \"\")
  if(EXISTS \"\${record}\")
    file(STRINGS \"\${record}\" made)
  endif()
  foreach(directory IN ITEMS ${tallix_directories})
    set(path \"\${root}/\${directory}\")
    while(NOT IS_DIRECTORY \"\${path}\")
      list(APPEND made \"\${path}\")
      get_filename_component(path \"\${path}\" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES made)
  list(JOIN made \"\\n\" lines)
  file(WRITE \"\${record}\" \"\${lines}\\n\")
")
foreach(entry IN LISTS tallix_installs)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 kind)
  list(GET entry 1 source)
  list(GET entry 2 directory)
  list(GET entry 3 name)
  install(${kind} ${source} DESTINATION ${directory} RENAME ${name})
endforeach()
install(CODE "${tallix_record_code}
  foreach(file IN ITEMS ${tallix_installed})
    if(EXISTS \"\${root}/\${file}\" OR IS_SYMLINK \"\${root}/\${file}\")
      message(STATUS \"Removing: \${root}/\${file}\")
      file(REMOVE \"\${root}/\${file}\")
    endif()
  endforeach()
  if(EXISTS \"\${record}\")
    file(STRINGS \"\${record}\" made)
    # Longest first: a directory before the one that holds it.
    list(SORT made ORDER DESCENDING)
    foreach(directory IN LISTS made)
      file(GLOB left LIST_DIRECTORIES true \"\${directory}/*\" \"\${directory}/.*\")
      if(IS_DIRECTORY \"\${directory}\" AND NOT left)
        message(STATUS \"Removing: \${directory}/\")
        file(REMOVE_RECURSE \"\${directory}\")
      endif()
    endforeach()
    file(REMOVE \"\${record}\")
  endif()
" COMPONENT uninstall EXCLUDE_FROM_ALL)

# packaging/install.cmake: what `cmake --install` puts where on Linux, and the Debian package
# CPack makes from it (`cpack -G DEB`, see scripts/package-deb). Included by the top-level
# CMakeLists.txt after the programs are defined.
#
#   games/quenmoor (the Qt reader), games/quenmoor-text, bin/bookc
#   lib/games/quenmoor/quenmoor-sound.so       the Qt reader's sound, loaded when first wanted
#   share/applications/quenmoor.desktop        the menu entry; the Qt reader announces this name
#   share/metainfo/<id>.metainfo.xml           AppStream: description, screenshot, the release
#   share/icons/hicolor/<n>x<n>/apps/quenmoor.png   n = 16, 32, 48, 256
#   share/man/man6/quenmoor.6.gz, quenmoor-text.6.gz, share/man/man1/bookc.1.gz
#   share/doc/quenmoor/copyright, changelog.gz (Debian format, from CHANGELOG.md)
#   share/lintian/overrides/quenmoor           the one lintian tag kept, with its reason
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/release.cmake)

set(QM_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(QM_PACKAGE_BUILD_DIR ${CMAKE_BINARY_DIR}/packaging)
set(QM_INSTALLED_READER quenmoor)
set(QM_DESKTOP_ID quenmoor)  # QApplication::setDesktopFileName in platform/qt/reader_main.cpp
set(QM_METAINFO_ID org.example.quenmoor)
set(QM_USER_DATA_OPTION --user-data)  # kUserDataOption in platform/posix/user_data_dir.h
set(QM_PROJECT_LICENSE "Apache-2.0 AND LicenseRef-proprietary")
set(QM_MAINTAINER "Quenmoor developers <dev@example.org>")
set(QM_ICON_INSTALL_SIZES 16 32 48 256)
# The readers are games and go where a system keeps them (/usr/games, /usr/local/games); the
# book compiler is a tool like any other.
set(QM_INSTALL_GAMESDIR games CACHE PATH "Directory of the readers, below the install prefix")

qm_book_field(webAddress QM_BOOK_WEB)
qm_book_field(rightsNotice QM_BOOK_RIGHTS)
set(QM_HOMEPAGE https://${QM_BOOK_WEB}/)
qm_release_entry(${PROJECT_VERSION} QM_RELEASE_DATE QM_RELEASE_NOTES)

# ---- generated text files --------------------------------------------------------------------

configure_file(${QM_PACKAGING_DIR}/linux/quenmoor.desktop.in
               ${QM_PACKAGE_BUILD_DIR}/${QM_DESKTOP_ID}.desktop @ONLY)
configure_file(${QM_PACKAGING_DIR}/linux/quenmoor.metainfo.xml.in
               ${QM_PACKAGE_BUILD_DIR}/${QM_METAINFO_ID}.metainfo.xml @ONLY)
configure_file(${QM_PACKAGING_DIR}/linux/copyright.in ${QM_PACKAGE_BUILD_DIR}/copyright @ONLY)

# The Debian changelog: the version's CHANGELOG.md entry, "- " items becoming "  * ".
execute_process(COMMAND date -u -R -d "${QM_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE QM_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
set(_qm_debian_changelog "${QM_INSTALLED_READER} (${PROJECT_VERSION}) unstable; urgency=medium\n\n")
foreach(_qm_line IN LISTS QM_RELEASE_NOTES)
  if(_qm_line MATCHES "^- (.*)$")
    string(APPEND _qm_debian_changelog "  * ${CMAKE_MATCH_1}\n")
  elseif(_qm_line MATCHES "^ +(.*)$")
    string(APPEND _qm_debian_changelog "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
string(APPEND _qm_debian_changelog "\n -- ${QM_MAINTAINER}  ${QM_RELEASE_DATE_RFC2822}\n")
file(CONFIGURE OUTPUT ${QM_PACKAGE_BUILD_DIR}/changelog CONTENT "${_qm_debian_changelog}" @ONLY)

# ---- made at build time: icons and compressed man pages and changelog -----------------------

set(_qm_package_files "")
set(_qm_icon_svg ${CMAKE_SOURCE_DIR}/data/icon/quenmoor.svg)
foreach(_qm_size IN LISTS QM_ICON_INSTALL_SIZES)
  set(_qm_png ${QM_PACKAGE_BUILD_DIR}/icons/${_qm_size}/${QM_DESKTOP_ID}.png)
  add_custom_command(
    OUTPUT ${_qm_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QM_PACKAGE_BUILD_DIR}/icons/${_qm_size}
    COMMAND ${QM_RSVG_CONVERT} -w ${_qm_size} -h ${_qm_size} -o ${_qm_png} ${_qm_icon_svg}
    DEPENDS ${_qm_icon_svg}
    COMMENT "Menu icon ${_qm_size} x ${_qm_size}"
    VERBATIM)
  list(APPEND _qm_package_files ${_qm_png})
  install(FILES ${_qm_png}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_qm_size}x${_qm_size}/apps)
endforeach()

# gzip -n: no name or time stamp inside, so the same input gives the same file.
function(qm_add_gzip source output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${source} ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${source}"
    VERBATIM)
endfunction()

foreach(_qm_page quenmoor.6 quenmoor-text.6 bookc.1)
  string(REGEX REPLACE "^.*\\.([0-9])$" "\\1" _qm_section ${_qm_page})
  configure_file(${QM_PACKAGING_DIR}/man/${_qm_page}.in ${QM_PACKAGE_BUILD_DIR}/man/${_qm_page}
                 @ONLY)
  qm_add_gzip(${QM_PACKAGE_BUILD_DIR}/man/${_qm_page} ${QM_PACKAGE_BUILD_DIR}/man/${_qm_page}.gz)
  list(APPEND _qm_package_files ${QM_PACKAGE_BUILD_DIR}/man/${_qm_page}.gz)
  install(FILES ${QM_PACKAGE_BUILD_DIR}/man/${_qm_page}.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man${_qm_section})
endforeach()
qm_add_gzip(${QM_PACKAGE_BUILD_DIR}/changelog ${QM_PACKAGE_BUILD_DIR}/changelog.gz)
list(APPEND _qm_package_files ${QM_PACKAGE_BUILD_DIR}/changelog.gz)

add_custom_target(quenmoor_package_files ALL DEPENDS ${_qm_package_files})

# ---- install rules ---------------------------------------------------------------------------

# The programs, each under the name users type (the Qt reader as quenmoor, which the menu entry
# runs). Stripped on `cmake --install --strip` and in the package as Debian strips: debugging
# symbols and the compiler's .comment and .note sections go.
set(_qm_installed_programs "")
function(qm_install_program target directory name)
  install(PROGRAMS $<TARGET_FILE:${target}> DESTINATION ${directory} RENAME ${name})
  set(_qm_installed_programs ${_qm_installed_programs} ${directory}/${name} PARENT_SCOPE)
endfunction()
if(TARGET quenmoor-qt)
  qm_install_program(quenmoor-qt ${QM_INSTALL_GAMESDIR} ${QM_INSTALLED_READER})
  # The sound module, where the reader looks for it: ../lib/games/quenmoor from its own directory
  # (platform/qt/sound_module.h).
  install(FILES $<TARGET_FILE:quenmoor-sound> DESTINATION lib/games/quenmoor)
  list(APPEND _qm_installed_programs lib/games/quenmoor/$<TARGET_FILE_NAME:quenmoor-sound>)
  install(FILES ${QM_PACKAGE_BUILD_DIR}/${QM_DESKTOP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${QM_PACKAGE_BUILD_DIR}/${QM_METAINFO_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
qm_install_program(quenmoor-text ${QM_INSTALL_GAMESDIR} quenmoor-text)
qm_install_program(bookc ${CMAKE_INSTALL_BINDIR} bookc)
foreach(_qm_program IN LISTS _qm_installed_programs)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
                              --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${_qm_program}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endforeach()
install(FILES ${QM_PACKAGE_BUILD_DIR}/copyright ${QM_PACKAGE_BUILD_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${QM_PACKAGING_DIR}/linux/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${QM_INSTALLED_READER})

# ---- the Debian package ----------------------------------------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QM_INSTALLED_READER})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${QM_MAINTAINER})
set(CPACK_PACKAGE_VENDOR "Quenmoor developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive story book (gamebook) reader with Quenmoor")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QM_HOMEPAGE})
# The library packages the programs need, found by dpkg-shlibdeps from the binaries (the Qt
# platform and sound plug-ins come with libqt6gui6 and libqt6multimedia6).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The extended description below the summary line.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Quenmoor is a gamebook: an interactive story read a page at a time. The\n"
  "reader chooses a button or types an answer, and the story goes on from\n"
  "that choice. The book, its pictures and its sounds are part of the\n"
  "program, which remembers where the reader stopped and what was taken,\n"
  "learned and decided.\n"
  "\n"
  "This package holds the desktop reader (Qt), the terminal reader\n"
  "quenmoor-text and the book compiler bookc with its author tools.")
include(CPack)

# Installing Ombi as a Linux tool (`cmake --install`, DESTDIR and CMAKE_INSTALL_PREFIX
# honoured): the program, its manual pages, bash and zsh completions, the udev rule, a
# desktop entry and a login (autostart) entry, the icon and the docs, where the FHS and
# Debian put them; and the Debian package of all that (scripts/package, with CPack).
# Included by the top CMakeLists.txt once the program's target exists.

# The folder of the docs is the package's name, not the project's.
set(CMAKE_INSTALL_DOCDIR share/doc/ombi CACHE PATH "Where the docs go (DATAROOTDIR/doc/ombi)")
include(GNUInstallDirs)

# udev reads packaged rules under <prefix>/lib; the login entries are read from XDG's
# configuration folder, /etc/xdg under the prefix /usr (GNUInstallDirs gives /etc for it).
set(udev_rules_dir lib/udev/rules.d)
set(OMBI_UDEV_RULES_DIR ${CMAKE_INSTALL_PREFIX}/${udev_rules_dir})
set(OMBI_AUTOSTART_DIR ${CMAKE_INSTALL_FULL_SYSCONFDIR}/xdg/autostart)
# No list address exists yet: a release sets the real one.
set(OMBI_MAINTAINER_MAIL "ombi@example.org" CACHE STRING
    "The mail address of the package's maintainer")

set(install_dir ${CMAKE_BINARY_DIR}/install-files)
set(install_files)

# The program's icon for the desktop's icon theme: its own icon resource (IDR_MAINFRAME of
# res/ombi.rc), in the sizes the icon holds, converted by our tool.
add_executable(ombi_icon ${CMAKE_SOURCE_DIR}/tools/icon/main.cpp)
target_link_libraries(ombi_icon PRIVATE ombi_rc_core ombi_desktop)
target_include_directories(ombi_icon PRIVATE ${CMAKE_SOURCE_DIR})
file(GLOB icon_inputs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/res/*.rc ${CMAKE_SOURCE_DIR}/res/*.h
     ${CMAKE_SOURCE_DIR}/res/*.ico)
foreach(size 16 32)
    set(png ${install_dir}/icons/${size}x${size}/ombi.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${install_dir}/icons/${size}x${size}
        COMMAND ombi_icon ${CMAKE_SOURCE_DIR}/res/ombi.rc ${size} ${png}
        DEPENDS ombi_icon ${icon_inputs}
        COMMENT "Converting the program's icon to ${size}x${size} PNG"
        VERBATIM)
    list(APPEND install_files ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Manual pages and the changelog carry the version and the install paths, and are kept
# compressed as Debian keeps them (gzip -n: no name or time stamp, so builds are the same).
function(ombi_gzipped_file source name out)
    configure_file(${source} ${install_dir}/${name} @ONLY)
    add_custom_command(OUTPUT ${install_dir}/${name}.gz
        COMMAND gzip -9nkf ${install_dir}/${name}
        DEPENDS ${install_dir}/${name} ${source}
        VERBATIM)
    set(${out} ${install_dir}/${name}.gz PARENT_SCOPE)
endfunction()

ombi_gzipped_file(${CMAKE_SOURCE_DIR}/docs/man/ombi.1 ombi.1 man1)
ombi_gzipped_file(${CMAKE_SOURCE_DIR}/docs/man/ombi-scenario.5 ombi-scenario.5 man5)
ombi_gzipped_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in changelog changelog)
list(APPEND install_files ${man1} ${man5} ${changelog})
add_custom_target(ombi_install_files ALL DEPENDS ${install_files})

install(TARGETS ombi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${man1} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${man5} DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/completion/ombi.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ombi)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/completion/_ombi
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${CMAKE_SOURCE_DIR}/docs/60-ombi-flash-disk.rules DESTINATION ${udev_rules_dir})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/ombi.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/ombi-autostart.desktop
        DESTINATION ${OMBI_AUTOSTART_DIR} RENAME ombi.desktop)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/host-disks.md
              ${CMAKE_SOURCE_DIR}/packaging/copyright ${changelog}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: ombi_<version>_<arch>.deb in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ombi)
set(CPACK_PACKAGE_VENDOR "Ombi developers")
set(CPACK_PACKAGE_CONTACT "Ombi developers <${OMBI_MAINTAINER_MAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lock and unlock USB flash disks with a protected area")
# The long description in the lines the control file shows (lintian wants them short).
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Ombi is a notification-area utility for USB flash disks whose controller keeps"
    "a protected area behind a password. It finds the attached disks, shows the"
    "stored hint, unlocks the protected area with the password, locks it again,"
    "and sets or changes the password and the hint, in a window (ombi --host) or"
    "from the command line (ombi disks, unlock, lock, passwd)."
    ""
    "Ombi is a Windows program that runs here on a simulated PC of the Windows 9x"
    "or NT family. The package includes the udev rule that gives the user at the"
    "seat access to disks of the supported kind, and to no other disk.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# The shared libraries it links, as dpkg-shlibdeps finds them; then the fonts its windows
# are drawn with (Liberation Sans for the dialogs, DejaVu Sans Bold inside the message-box
# icons), the Chinese ones, and xdg-open, which shows an unlocked area's files.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk, xdg-utils")
# The login entry lives in /etc: the user's changes to it are kept on upgrades.
file(WRITE ${CMAKE_BINARY_DIR}/debian-control/conffiles "${OMBI_AUTOSTART_DIR}/ombi.desktop\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian-control/conffiles)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)

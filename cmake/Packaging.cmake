# What the application installs besides its two programs (the desktop entry, the AppStream
# metainfo, icons, manual pages, help pages, the Debian copyright and changelog), and the Debian
# package that `cmake --build --preset release --target package` makes from it with CPack.
include(GNUInstallDirs)

set(BILLABLE_APP_ID io.github.billable.Billable)
set(BILLABLE_PACKAGE_PREFIX /usr)
set(BILLABLE_MAINTAINER "The Billable developers <billable@example.org>")
set(BILLABLE_GENERATED ${CMAKE_BINARY_DIR}/installed)
set(BILLABLE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/billable)

# The release notes and the date of this version, from CHANGELOG.md.
set(changelog ${CMAKE_SOURCE_DIR}/CHANGELOG.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
file(STRINGS ${changelog} release_line REGEX "^## \\[${PROJECT_VERSION}\\] - ")
if(NOT release_line MATCHES "([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])")
  message(FATAL_ERROR "CHANGELOG.md has no section \"## [${PROJECT_VERSION}] - YYYY-MM-DD\"")
endif()
set(BILLABLE_RELEASE_DATE ${CMAKE_MATCH_1})

find_program(PYTHON3 python3 REQUIRED)
find_program(GZIP gzip REQUIRED)
set(releases_script ${CMAKE_SOURCE_DIR}/scripts/changelog_releases.py)

set(metainfo ${BILLABLE_GENERATED}/${BILLABLE_APP_ID}.metainfo.xml)
set(metainfo_template ${CMAKE_SOURCE_DIR}/resources/${BILLABLE_APP_ID}.metainfo.xml.in)
add_custom_command(
    OUTPUT ${metainfo}
    COMMAND ${PYTHON3} ${releases_script} metainfo ${changelog} ${metainfo_template} ${metainfo}
            ${PROJECT_VERSION}
    DEPENDS ${releases_script} ${changelog} ${metainfo_template}
    COMMENT "AppStream metainfo with the release notes of CHANGELOG.md"
    VERBATIM)

# Debian keeps the changelog of a native package as changelog.gz, gzip -9n (no name, no time).
set(debian_changelog ${BILLABLE_GENERATED}/changelog)
add_custom_command(
    OUTPUT ${debian_changelog}.gz
    COMMAND ${PYTHON3} ${releases_script} debian ${changelog} ${debian_changelog}
            ${PROJECT_VERSION} ${BILLABLE_MAINTAINER}
    COMMAND ${GZIP} -9nf ${debian_changelog}
    DEPENDS ${releases_script} ${changelog}
    COMMENT "Debian changelog from CHANGELOG.md"
    VERBATIM)

# Manual pages, compressed as Debian wants them; they name the files of the package's prefix.
set(BILLABLE_FULL_DATADIR ${BILLABLE_PACKAGE_PREFIX}/${CMAKE_INSTALL_DATADIR})
set(man_pages)
foreach(program billable billable-data)
  set(page ${BILLABLE_GENERATED}/man/${program}.1)
  configure_file(${CMAKE_SOURCE_DIR}/resources/man/${program}.1.in ${page} @ONLY)
  add_custom_command(
      OUTPUT ${page}.gz
      COMMAND ${GZIP} -9nc ${page} > ${page}.gz
      DEPENDS ${page}
      COMMENT "Compressing the manual page of ${program}"
      VERBATIM)
  list(APPEND man_pages ${page}.gz)
endforeach()

# PNG icons for the sizes desktops look for, drawn from the SVG.
set(icon_svg ${CMAKE_SOURCE_DIR}/resources/icons/billable.svg)
set(BILLABLE_ICON_SIZES 48 128 256)
set(png_icons)
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  foreach(size ${BILLABLE_ICON_SIZES})
    set(png ${BILLABLE_GENERATED}/icons/${size}x${size}/billable.png)
    add_custom_command(
        OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${BILLABLE_GENERATED}/icons/${size}x${size}
        COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${icon_svg}
        DEPENDS ${icon_svg}
        COMMENT "Drawing the ${size} px icon"
        VERBATIM)
    list(APPEND png_icons ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
else()
  message(WARNING "rsvg-convert not found: the PNG icons are left out of the installation "
                  "(scripts/install-deps.sh installs librsvg2-bin)")
endif()

add_custom_target(billable_installed_files ALL
                  DEPENDS ${metainfo} ${debian_changelog}.gz ${man_pages} ${png_icons})

install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/help DESTINATION ${CMAKE_INSTALL_DATADIR}/billable)
install(FILES ${CMAKE_SOURCE_DIR}/resources/${BILLABLE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${debian_changelog}.gz
        DESTINATION ${BILLABLE_DOC_DIR})

# The Debian package: billable_<version>_<arch>.deb in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME billable)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${BILLABLE_PACKAGE_PREFIX})
set(CPACK_PACKAGE_CONTACT ${BILLABLE_MAINTAINER})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/billable/billable)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "time tracking and invoicing for freelancers
Billable keeps your clients, the projects you do for each client and the work
sessions you record against each project, adds up every project's time and
makes invoices from it, printed or saved as PDF files. Sessions export as CSV
for spreadsheets; reports show the hours by client, project, week or month.

The package also holds billable-data, a command-line tool that prints the same
data for scripts.")
# The libraries the programs link come from dpkg-shlibdeps. Qt loads its platform plugin (xcb)
# at run time, and the fonts are what the invoice page and its PDF print every script with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-noto-core, fonts-noto-cjk, fonts-symbola")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# What a distribution ships besides the program folder: the manual page
# tovra(1), gzipped as Debian wants it; the AppStream metainfo; the copyright
# file and the changelog under <docdir>. And the Debian package: `cpack -G DEB`
# in a build configured with the prefix /usr and TOVRA_PROGRAM_DIR=lib/tovra
# writes tovra_<version>_<arch>.deb into the build folder (scripts/package.sh
# builds one so and has it written to build/package/).

set(tovra_debian ${PROJECT_SOURCE_DIR}/cmake/debian)
set(tovra_docs_dir ${CMAKE_BINARY_DIR}/docs)

# gzip -n leaves out the name and time, so the same source gives the same file.
add_custom_command(OUTPUT ${tovra_docs_dir}/tovra.1.gz ${tovra_docs_dir}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${tovra_docs_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/tovra.1 ${tovra_debian}/changelog ${tovra_docs_dir}
    COMMAND gzip -9nf ${tovra_docs_dir}/tovra.1 ${tovra_docs_dir}/changelog
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/tovra.1 ${tovra_debian}/changelog
    VERBATIM)
add_custom_target(tovra_docs ALL DEPENDS ${tovra_docs_dir}/tovra.1.gz ${tovra_docs_dir}/changelog.gz)

install(FILES ${tovra_docs_dir}/tovra.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/resources/org.tovra.tovra.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${tovra_debian}/copyright ${tovra_docs_dir}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tovra)

# The changelog's newest entry, the manual page's title line and the
# metainfo's newest release name the project's version.
foreach(check "cmake/debian/changelog|^tovra \\(${PROJECT_VERSION}\\) "
        "docs/tovra.1|^\\.TH TOVRA 1 .* \"Tovra ${PROJECT_VERSION}\" "
        "resources/org.tovra.tovra.metainfo.xml|<release version=\"${PROJECT_VERSION}\"")
    string(REPLACE "|" ";" check "${check}")
    list(GET check 0 file)
    list(GET check 1 pattern)
    file(STRINGS ${PROJECT_SOURCE_DIR}/${file} found REGEX "${pattern}")
    if(NOT found)
        message(FATAL_ERROR "${file} does not name version ${PROJECT_VERSION} (${pattern})")
    endif()
endforeach()

set(TOVRA_PACKAGE_MAINTAINER "Tovra developers <tovra@tovra.org>" CACHE STRING
    "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TOVRA_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "launcher bar of ten sections of ten programs")
# The install writes absolute paths (the starter's folder, the desktop
# entry's, the help file's) into what it installs: it runs with the prefix
# /usr and DESTDIR set to the package's staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TOVRA_PACKAGE_MAINTAINER})
# The summary is the synopsis line; this is the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tovra is a narrow bar with ten buttons that start programs and a list of
ten sections, so the bar holds 100 programs. Its configuration window edits
each button's caption and command line, the section names, and the bar's
colours, font, picture, place on the screen and behaviour.
.
On a system-wide install each user has a bar of their own, with settings in
~/.config/tovra/.")
# The libraries the program links (Qt 6, GLib, xcb) as dpkg-shlibdeps finds
# them; the fonts its default look is drawn with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, fonts-urw-base35")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)

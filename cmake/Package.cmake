# The Debian package, made by `cpack -G DEB` in the build tree: the installed
# tree under /usr, with its dependencies found by dpkg-shlibdeps from the
# libraries the binaries link, and its binaries stripped.

set(_doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/sorvane)
install(FILES ${CMAKE_SOURCE_DIR}/package/copyright DESTINATION ${_doc})
sorvane_gzip(${CMAKE_SOURCE_DIR}/package/changelog ${CMAKE_BINARY_DIR}/${_doc}/changelog.gz)
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/${_doc}/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/${_doc}/changelog.gz DESTINATION ${_doc})

# CPack installs the tree into a staging folder of its own, below a folder
# _CPack_Packages, and that install too ends by rewriting this build tree's
# install manifest. The manifest keeps the user's last install instead, so
# that the uninstall target never removes what the package puts in /usr.
function(_sorvane_keep_install_manifest)
    install(CODE [[
        if("$ENV{DESTDIR}" MATCHES "/_CPack_Packages/")
            set(CMAKE_INSTALL_MANIFEST_FILES "")
            if(EXISTS "${CMAKE_CURRENT_LIST_DIR}/install_manifest.txt")
                file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/install_manifest.txt"
                     CMAKE_INSTALL_MANIFEST_FILES)
            endif()
        endif()]])
endfunction()
# After every other install rule, the deferred ones too.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _sorvane_keep_install_manifest)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Sorvane developers <sorvane@dravik.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tiny always-visible hardware monitor")
set(CPACK_PACKAGE_DESCRIPTION
    "One small window with a load bar per processor, three temperatures, two fan
speeds and four voltages, read from the machine's sensor chips through
libsensors. Comes with lm78, which shows what the sensor driver reads and
why, a replicant shelf and a tool for the attributes stored with an
executable.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://sorvane.dravik.example/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

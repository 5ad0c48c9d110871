# Runs from the uninstall target: removes every path the install manifest
# MANIFEST lists, a link as a link, and nothing else. Folders stay, since
# others' files may share them. As for the install, DESTDIR in the
# environment is put before each path.
if(NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "${MANIFEST} is missing: nothing was installed from this build tree")
endif()
file(STRINGS "${MANIFEST}" _paths)
foreach(_path IN LISTS _paths)
    set(_path "$ENV{DESTDIR}${_path}")
    if(IS_SYMLINK "${_path}" OR EXISTS "${_path}")
        message(STATUS "Removing: ${_path}")
        file(REMOVE "${_path}")
    else()
        message(STATUS "Already gone: ${_path}")
    endif()
endforeach()

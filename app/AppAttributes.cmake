# The application's attributes, kept in an object library so that their
# section is linked into every executable that takes it, referenced or not.
add_library(app_attributes OBJECT ${CMAKE_CURRENT_LIST_DIR}/AppAttributes.cpp)
target_link_libraries(app_attributes PUBLIC platform PRIVATE sorvane_version)

# The executable takes the attributes, and its icons and the desktop entry
# are installed with it. The rules wait
# for the end of the configuration, when the executable and the attribute
# tool both exist, whatever order their folders are read in.
function(sorvane_install_desktop_files)
    if(NOT TARGET sorvane OR NOT TARGET appattr)
        return()
    endif()
    target_link_libraries(sorvane PRIVATE app_attributes)
    set(icons ${CMAKE_BINARY_DIR}/share/icons)
    set(sizes 16 32 48 64 128 256)
    set(outputs ${icons}/sorvane.svg)
    set(commands COMMAND appattr --svg ${icons}/sorvane.svg $<TARGET_FILE:sorvane>)
    foreach(size IN LISTS sizes)
        list(APPEND outputs ${icons}/sorvane-${size}.png)
        list(APPEND commands
             COMMAND appattr --icon ${size} ${icons}/sorvane-${size}.png $<TARGET_FILE:sorvane>)
        install(FILES ${icons}/sorvane-${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME sorvane.png)
    endforeach()
    add_custom_command(
        OUTPUT ${outputs}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${icons}
        ${commands}
        DEPENDS sorvane appattr
        COMMENT "Writing the application icons from the executable's attributes")
    add_custom_target(sorvane_icons ALL DEPENDS ${outputs})
    install(FILES ${icons}/sorvane.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    install(CODE "
        set(TEMPLATE \"${CMAKE_SOURCE_DIR}/app/sorvane.desktop.in\")
        set(PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/sorvane\")
        set(DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
        set(STAGE \"${CMAKE_BINARY_DIR}/desktop-entry\")
        include(\"${CMAKE_SOURCE_DIR}/cmake/DesktopEntry.cmake\")")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL sorvane_install_desktop_files)

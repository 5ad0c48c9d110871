# The application's attributes, kept in an object library so that their
# section is linked into every executable that takes it, referenced or not.
add_library(app_attributes OBJECT ${CMAKE_CURRENT_LIST_DIR}/AppAttributes.cpp)
target_link_libraries(app_attributes PUBLIC platform)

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
    add_custom_command(
        OUTPUT ${icons}/sorvane-16.png ${icons}/sorvane-32.png
        COMMAND ${CMAKE_COMMAND} -E make_directory ${icons}
        COMMAND appattr --icon 16 ${icons}/sorvane-16.png $<TARGET_FILE:sorvane>
        COMMAND appattr --icon 32 ${icons}/sorvane-32.png $<TARGET_FILE:sorvane>
        DEPENDS sorvane appattr
        COMMENT "Writing the application icons from the executable's attributes")
    add_custom_target(sorvane_icons ALL DEPENDS ${icons}/sorvane-16.png ${icons}/sorvane-32.png)
    foreach(size 16 32)
        install(FILES ${icons}/sorvane-${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME sorvane.png)
    endforeach()
    install(FILES ${CMAKE_SOURCE_DIR}/app/sorvane.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL sorvane_install_desktop_files)

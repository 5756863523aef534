# The Debian package: `cmake --build build --target deb` (or `cpack -G DEB` in the build
# folder) writes build/stratovue_<version>_<arch>.deb. It installs the program system-wide,
# its menu entry and icon, and the starting files that each user's folder
# (~/.local/share/Stratovue) is filled from on the first start.
set(SV_DEFAULTS share/stratovue)
install(TARGETS Stratovue RUNTIME DESTINATION bin)
install(FILES debian/stratovue.desktop DESTINATION share/applications)
install(FILES ${SV_ART_DIR}/Stratovue.png DESTINATION share/icons/hicolor/64x64/apps
        RENAME stratovue.png)
install(FILES files/Stratovue.ini ${PROJECT_SOURCE_DIR}/src/resources/files/Connection.ini
              ${PROJECT_SOURCE_DIR}/src/resources/files/License.txt
        DESTINATION ${SV_DEFAULTS})
install(FILES ${CMAKE_BINARY_DIR}/bin/Plant.bmp DESTINATION ${SV_DEFAULTS} RENAME plant.bmp)
install(FILES help/css_style.css help/ENG/HomeVue5.htm help/ENG/Sommario.htm
              help/ENG/Titolo_SommarioVue5.htm help/ENG/Top.htm
        DESTINATION ${SV_DEFAULTS}/HelpVue5)
install(FILES ${PROJECT_SOURCE_DIR}/src/resources/files/Handbook.html
        DESTINATION ${SV_DEFAULTS}/HelpVue5 RENAME Main.htm)
install(DIRECTORY ${SV_ART_DIR}/Images DESTINATION ${SV_DEFAULTS}/HelpVue5)
install(FILES debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION share/doc/stratovue)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/Stratovue.1.gz DESTINATION share/man/man1)

# Debian wants the changelog compressed, reproducibly (no name, no time stamp).
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
    COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog
            > ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
    DEPENDS debian/changelog)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/Stratovue.1.gz
    COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/debian/Stratovue.1
            > ${CMAKE_CURRENT_BINARY_DIR}/Stratovue.1.gz
    DEPENDS debian/Stratovue.1)
add_custom_target(sv_package_files ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
                  ${CMAKE_CURRENT_BINARY_DIR}/Stratovue.1.gz)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME stratovue)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Stratovue developers <developers@stratovue.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "monitor for environmental transmitters on a serial bus")
# CPack puts the summary first and indents these lines as the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Stratovue finds the temperature, humidity, dew point, pressure and air speed
transmitters on one serial bus, polls their readings and shows every
instrument in a window of its own with alerts and a strip chart. It records
readings, logs chosen channels, reviews stored files in table-and-graph
viewers with spreadsheet export, and shares live readings over TCP.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://stratovue.example/")
# Library packages from the program's links (Qt, libxlsxwriter); the platform plugins that
# open a window are loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

add_custom_target(deb
    COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DEPENDS Stratovue sv_package_files sv_artwork stratovue_files
    COMMENT "Building the Debian package")

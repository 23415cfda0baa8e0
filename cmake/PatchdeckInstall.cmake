# `cmake --install` lays the application out as a Linux desktop program (binary, desktop
# entry, icons, AppStream metainfo); `cpack -G DEB` turns that into a Debian package.
include(GNUInstallDirs)

set(PATCHDECK_APP_ID example.velmora.Patchdeck)
set(PATCHDECK_ICON_SIZES 16 32 48 64 128 256 512)

install(TARGETS patchdeck RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(UNIX AND NOT APPLE)
    set(linux_dir ${PROJECT_SOURCE_DIR}/src/app/linux)
    install(FILES ${linux_dir}/${PATCHDECK_APP_ID}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${linux_dir}/${PATCHDECK_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    foreach(size ${PATCHDECK_ICON_SIZES})
        install(FILES ${PROJECT_SOURCE_DIR}/img/Patchdeck_Icon_${size}x${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME ${PATCHDECK_APP_ID}.png)
    endforeach()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME patchdeck)
set(CPACK_PACKAGE_VENDOR Velmora)
set(CPACK_PACKAGE_CONTACT "Velmora <patchdeck@velmora.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "connects media streams between AMWA NMOS devices")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "A desktop tool for broadcast engineers. It looks NMOS nodes up through the Node API\n"
    "(IS-04 v1.3) and connects a transmitter's video, audio and ancillary-data senders to\n"
    "a receiver node's receivers through the Connection API (IS-05 v1.1). Nodes are found\n"
    "over multicast DNS or entered by address.")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.velmora.example/)
# The dependencies are read off the shared libraries the binary links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)

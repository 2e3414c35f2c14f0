# Desktop integration installed with the application: on Linux the desktop file (opens PDF files
# and "velmo://" links with Velmo, one running instance taking them) and the icon in the hicolor
# theme, at the sizes desktops look for and as a scalable picture.
if(UNIX AND NOT APPLE)
  include(GNUInstallDirs)
  install(FILES "${CMAKE_CURRENT_LIST_DIR}/linux/velmo.desktop"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
  foreach(size 32 48 64 128 256)
    install(FILES "${CMAKE_CURRENT_LIST_DIR}/icons/velmo-${size}.png"
      DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
      RENAME velmo.png)
  endforeach()
  install(FILES "${CMAKE_CURRENT_LIST_DIR}/icons/velmo.svg"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
endif()

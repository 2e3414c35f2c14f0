# The keyboard: the focus ring every control shows for keyboard focus, the menu entry that carries
# it, and the sheet of shortcuts with its model.
list(APPEND velmo_ui_qml
  controls/FocusRing.qml
  controls/VelmoMenuItem.qml
  shell/ShortcutsSheet.qml
)
list(APPEND velmo_ui_sources
  shell/shortcuts_model.h shell/shortcuts_model.cpp
)

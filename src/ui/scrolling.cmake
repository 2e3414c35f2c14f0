# Scrolling surfaces: the scroll bar every view shows and the navigation keys they share.
list(APPEND velmo_ui_qml scrolling/VelmoScrollBar.qml)
list(APPEND velmo_ui_sources scrolling/scroll_keys.h scrolling/scroll_keys.cpp)
list(APPEND velmo_ui_include_dirs scrolling)

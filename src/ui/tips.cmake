# Tooltips that never cover an open pop-up (TipGuard, attached to the items with a tip).
list(APPEND velmo_ui_sources controls/tip_guard.h controls/tip_guard.cpp)
list(APPEND velmo_ui_include_dirs controls)

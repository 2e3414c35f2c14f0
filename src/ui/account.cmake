# The account screens: the shared kit, sign-in, registration and password recovery, with their view
# models.
list(APPEND velmo_ui_qml
  account/AccountShell.qml
  account/AccountField.qml
  account/AccountPrimaryButton.qml
  account/AccountBusyRing.qml
  account/AccountTextButton.qml
  account/AccountOrDivider.qml
  account/AccountOAuthLogo.qml
  account/AccountOAuthButton.qml
  account/AccountOAuthBlock.qml
  account/AccountErrorText.qml
)
list(APPEND velmo_ui_sources
  account/account_kit.h account/account_kit.cpp
  account/oauth_mark.h account/oauth_mark.cpp
)
list(APPEND velmo_ui_include_dirs account)

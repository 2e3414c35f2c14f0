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
list(APPEND velmo_ui_qml
  account/AccountIcon.qml
  account/AccountTitle.qml
  account/AccountBodyText.qml
  account/AccountInlineLink.qml
  account/AccountBackButton.qml
  account/LoginScreen.qml
  account/RegisterScreen.qml
  account/ForgotPasswordScreen.qml
  account/EmailSentScreen.qml
  account/NewPasswordScreen.qml
)
list(APPEND velmo_ui_sources
  account/account_form_model.h account/account_form_model.cpp
  account/sign_in_form_model.h account/sign_in_form_model.cpp
  account/login_model.h account/login_model.cpp
  account/register_model.h account/register_model.cpp
  account/password_models.h account/password_models.cpp
)

# The profile destination and the screens it leads to: terms and legal pages, the server form, the
# sources screen, and the shared prompts (text prompt, confirmation, working dialog).
list(APPEND velmo_ui_qml
  widgets/GlyphIcon.qml
  widgets/ProgressRing.qml
  widgets/VelmoSwitch.qml
  widgets/WorkingDialog.qml
  widgets/ConfirmBody.qml
  widgets/ConfirmPrompt.qml
  widgets/TextPromptDialog.qml
  legal/LegalDocRow.qml
  legal/LegalIndexScreen.qml
  legal/TermsAcceptScreen.qml
  profile/ProfileListItem.qml
  profile/ProfileGroup.qml
  profile/SectionTitle.qml
  profile/ThemeToggle.qml
  profile/ProfileAvatar.qml
  profile/PlanCard.qml
  profile/LanguageSheet.qml
  profile/PasswordDialog.qml
  profile/ServerFormDialog.qml
  profile/ProfileScreen.qml
  setup/SetupForm.qml
  setup/SetupScreen.qml
  search/SourcesScreen.qml
  search/SourcesDialog.qml
  search/SourcesOpener.qml
)
list(APPEND velmo_ui_sources
  widgets/screen_context.h widgets/screen_context.cpp
  legal/desktop_url_launcher.h legal/desktop_url_launcher.cpp
  legal/terms_accept_model.h legal/terms_accept_model.cpp
  legal/legal_index_model.h legal/legal_index_model.cpp
  profile/profile_formats.h profile/profile_formats.cpp
  profile/profile_model.h profile/profile_model.cpp
  setup/setup_model.h setup/setup_model.cpp
  search/sources_model.h search/sources_model.cpp
)
list(APPEND velmo_ui_include_dirs legal profile setup search widgets)
# The terms screen took the placeholder's place.
list(REMOVE_ITEM velmo_ui_qml app/TermsPlaceholder.qml)

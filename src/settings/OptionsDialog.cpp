/*
 * Runs the modal Options dialog over an ArchiveSettings object. OnInitDialog fills the controls
 * from the settings, and OnCommand routes each button and check box. OnOK copies the controls back
 * into the settings and saves them. Each prompt check box is shown only while its deletion box is
 * checked. ShowOptionsDialog binds the settings before DoModal, so both handlers can reach them.
 */
#include "settings/OptionsDialog.h"

#include <string>

#include "platform/Platform.h"
#include "files/ExistenceChecks.h"

namespace stowline {

namespace ids = options_ids;

int OptionsDialog::DoModal() {
    const int result = platform::RunDialog(ids::kTemplate, *this, parent_);
    // Any result other than OK, such as closing the window, is reported as Cancel.
    return result == platform::IDOK_ ? platform::IDOK_ : platform::IDCANCEL_;
}

bool OptionsDialog::OnInitDialog(platform::DialogControls& controls) {
    if (settings) {
        controls.SetText(ids::kBasePath, settings->BasePath);
        controls.SetChecked(ids::kDeleteMessages, settings->DelMsgAfterArc);
        controls.SetChecked(ids::kDeleteFolders, settings->DelViewFoldersAfterArc);
        controls.SetChecked(ids::kPromptMessages, settings->PromptDelMsg);
        controls.SetChecked(ids::kPromptFolders, settings->PromptDelViewFolders);
    }
    // This is called after the check states are set, so the prompt boxes match the loaded settings
    // rather than the template's defaults.
    ApplyVisibility(controls);
    return true;
}

void OptionsDialog::OnCommand(platform::DialogControls& controls, int id) {
    switch (id) {
        case ids::kBrowse: Browse(controls); break;
        case ids::kDeleteMessages:
        case ids::kDeleteFolders: ApplyVisibility(controls); break;
        case ids::kHelpTopics: platform::OpenHelpContents(controls.Window()); break;
        case ids::kOk: OnOK(controls); break;
        case ids::kCancel: controls.End(platform::IDCANCEL_); break;
        default: break;
    }
}

void OptionsDialog::OnOK(platform::DialogControls& controls) {
    const std::string path = controls.GetText(ids::kBasePath);
    // The dialog stays open while the path is not an existing directory. A failed lookup counts as
    // not present here.
    if (!LookUpDirectory(path).IsPresent()) {
        platform::ShowMessageBox(kBasePathErrorText, kBasePathErrorTitle,
                                 platform::MB_ICONEXCLAMATION_ | platform::MB_OK_, controls.Window());
        return;
    }
    // Only the path and the four check boxes are copied; the formulas and WriteIndex are left as
    // they were.
    if (settings) {
        settings->BasePath = path;  // exactly as typed or chosen
        settings->DelMsgAfterArc = controls.IsChecked(ids::kDeleteMessages);
        settings->DelViewFoldersAfterArc = controls.IsChecked(ids::kDeleteFolders);
        settings->PromptDelMsg = controls.IsChecked(ids::kPromptMessages);
        settings->PromptDelViewFolders = controls.IsChecked(ids::kPromptFolders);
        // A failed save has told the user; the values stay in effect for this session.
        settings->Save(controls.Window());
    }
    // The dialog ends with OK even when the save failed.
    controls.End(platform::IDOK_);
}

void OptionsDialog::ApplyVisibility(platform::DialogControls& controls) {
    // A hidden prompt box keeps its checked state, and OnOK still stores it.
    controls.SetVisible(ids::kPromptMessages, controls.IsChecked(ids::kDeleteMessages));
    controls.SetVisible(ids::kPromptFolders, controls.IsChecked(ids::kDeleteFolders));
}

void OptionsDialog::Browse(platform::DialogControls& controls) {
    std::string chosen;
    // A cancelled browse leaves the typed path unchanged.
    if (platform::BrowseForFolder(controls.Window(), chosen)) controls.SetText(ids::kBasePath, chosen);
}

void ShowOptionsDialog(ArchiveSettings& settings, std::uintptr_t owner) {
    OptionsDialog dialog(owner);
    dialog.settings = &settings;
    dialog.DoModal();
}

}  // namespace stowline

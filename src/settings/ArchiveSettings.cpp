/*
 * Loads, saves and checks the archive options kept in one section of the settings file. Load reads
 * each key through SettingsFile. Save writes them back only into a file that already exists, and
 * reports any failure in a message box owned by the caller's window. Validate is the check made
 * before an archive runs, and it fills in a reason the caller can show.
 */
#include "settings/ArchiveSettings.h"

#include "platform/Platform.h"
#include "files/ExistenceChecks.h"

namespace stowline {

ArchiveSettings::ArchiveSettings(const std::string& settingsFilePath, bool load) : settingsFile(settingsFilePath) {
    if (load) Load();
}

void ArchiveSettings::Load() {
    const char* s = kSettingsSection;
    BasePath = settingsFile.GetString(s, "BasePath");
    DetachMethodEvalString = settingsFile.GetString(s, "DetachMethodEvalString");
    TextFileNameEvalString = settingsFile.GetString(s, "TextFileNameEvalString");
    DelMsgAfterArc = settingsFile.GetBool(s, "DelMsgAfterArc");
    DelViewFoldersAfterArc = settingsFile.GetBool(s, "DelViewFoldersAfterArc");
    PromptDelMsg = settingsFile.GetBool(s, "PromptDelMsg");
    PromptDelViewFolders = settingsFile.GetBool(s, "PromptDelViewFolders");
    WriteIndex = settingsFile.GetBool(s, "WriteIndex");
}

bool ArchiveSettings::Save(std::uintptr_t owner) {
    const std::string& path = settingsFile.Path();
    // The file is never created here. A lookup that failed is told apart from a file that is
    // simply absent, so the box can give the lookup's own reason.
    if (const LookUp file = LookUpFile(path); !file.IsPresent()) {
        const std::string why = file.IsFailed() ? "could not be looked up (" + file.reason + ")" : "was not found";
        platform::ShowMessageBox("Was unable to save settings.File '" + path + "' " + why + ".", "File Error",
                                 platform::MB_ICONSTOP_ | platform::MB_OK_, owner);
        return false;
    }
    // The empty formulas are filled in on the object too, so after a save the in-memory settings
    // match what the file holds.
    if (DetachMethodEvalString.empty()) DetachMethodEvalString = kStandardFormula;
    if (TextFileNameEvalString.empty()) TextFileNameEvalString = kStandardFormula;
    const char* s = kSettingsSection;
    // Every key is attempted; a write that did not land is reported rather than passed off as
    // saved.
    bool written = settingsFile.WriteString(s, "BasePath", BasePath);
    // `&=` is used instead of `&&` so that one failed write does not skip the keys after it;
    // `written` ends true only if all eight landed.
    written &= settingsFile.WriteString(s, "DetachMethodEvalString", DetachMethodEvalString);
    written &= settingsFile.WriteString(s, "TextFileNameEvalString", TextFileNameEvalString);
    written &= settingsFile.WriteBool(s, "DelMsgAfterArc", DelMsgAfterArc);
    written &= settingsFile.WriteBool(s, "DelViewFoldersAfterArc", DelViewFoldersAfterArc);
    written &= settingsFile.WriteBool(s, "PromptDelMsg", PromptDelMsg);
    written &= settingsFile.WriteBool(s, "PromptDelViewFolders", PromptDelViewFolders);
    written &= settingsFile.WriteBool(s, "WriteIndex", WriteIndex);
    if (!written) {
        platform::ShowMessageBox("Was unable to save settings.File '" + path + "' could not be written.", "File Error",
                                 platform::MB_ICONSTOP_ | platform::MB_OK_, owner);
        return false;
    }
    return true;
}

bool ArchiveSettings::Validate(std::string& reason) const {
    // The reason is cleared first, so on return it holds only this call's message, and stays empty
    // on success.
    reason.clear();
    if (BasePath.empty()) {
        reason += "Archive Base Path has not been specified.";
        return false;
    }
    // The checks go in order: empty path, failed lookup, then absent directory. A failed lookup is
    // reported with its cause rather than as "not found".
    const LookUp base = LookUpDirectory(BasePath);
    if (base.IsFailed()) {
        reason += "Archive Base Path could not be looked up (" + base.reason + ").";
        return false;
    }
    if (!base.IsPresent()) {
        reason += "Archive Base Path can not be found.";
        return false;
    }
    return true;
}

}  // namespace stowline

#pragma once

#include <memory>

class THalvexMainForm;
class TSettingsForm;

// The windows that live for the whole run, created and destroyed in the
// program's order: the main window first (it opens the film database), then
// the preferences window (which loads the settings into the controls and
// restores the geometry). Destruction runs backwards: the preferences window
// saves the settings, then the main window goes and its settings store
// writes "settings.txt".
class THalvexSession {
public:
    THalvexSession();
    ~THalvexSession();

    // The film database could not be opened; the user has been told and
    // nothing further was created.
    bool StartupFailed() const;

    THalvexMainForm *MainForm() const { return FMainForm.get(); }
    TSettingsForm *SettingsForm() const { return FSettingsForm.get(); }

    // Shows the main window, centred on its screen unless it opens maximized.
    void ShowMainWindow();
    // Closes open dialogs, then the main window without any question (a
    // termination signal: nobody may be there to answer).
    void RequestClose();

private:
    std::unique_ptr<THalvexMainForm> FMainForm;
    std::unique_ptr<TSettingsForm> FSettingsForm;
};

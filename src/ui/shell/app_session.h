#pragma once

#include <memory>

class THalvexMainForm;

// The main window for the whole run: it opens the film database, loads the
// preferences and restores its geometry; when it goes, it saves them and its
// settings store writes "settings.txt".
class THalvexSession {
public:
    THalvexSession();
    ~THalvexSession();

    // The film database could not be opened; the user has been told and
    // nothing further was created.
    bool StartupFailed() const;

    THalvexMainForm *MainForm() const { return FMainForm.get(); }

    // Shows the main window, centred on its screen unless it opens maximized.
    void ShowMainWindow();
    // Closes open dialogs, then the main window without any question (a
    // termination signal: nobody may be there to answer).
    void RequestClose();

private:
    std::unique_ptr<THalvexMainForm> FMainForm;
};

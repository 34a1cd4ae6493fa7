#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;
class TUserPrompts;

// Asks for a preset's name and description ("Add Preset" / "Edit Preset").
// OK with a name that another preset uses asks to overwrite it; the answer
// "Yes" leaves that preset's file in DeletePresetFile.
class TCSMPresetForm : public QDialog {
    Q_OBJECT
public:
    TCSMPresetForm(TUserPrompts &Prompts, std::function<QString(const QString &)> FindPresetFileByPresetName,
                   QWidget *parent = nullptr);

    QLineEdit *ebPresetName;
    QLineEdit *ebPresetDescription;
    QString PresetFile;       // the preset being edited; empty when adding
    QString DeletePresetFile; // another preset the user agreed to overwrite

    void done(int result) override;

private:
    TUserPrompts &FPrompts;
    std::function<QString(const QString &)> FFind;
};

#pragma once

#include "images/frame_matching.h"

#include <QString>
#include <QStringList>

// The image roll as embedding and contact sheets read it: the loaded scans,
// what each receives, and the count check with its mismatch window. The
// image roll implements it; those flows get only this, so each can be built
// without the roll.
class TImageRollScans {
public:
    virtual ~TImageRollScans() = default;

    // The roll's folder; empty when no scans are loaded.
    virtual QString ImageRollDir() const = 0;
    // Full paths in roll order.
    virtual QStringList ImageFilenames() const = 0;
    // Compares the counts (the mismatch window when they differ); false:
    // the roll is to change first, ChooseAnother: another folder is wanted.
    virtual bool CheckFrameImageCount(int ImageCount, bool &ChooseAnother) = 0;
    // "Load Images": asks for a folder of scans.
    virtual void actLoadImagesExecute() = 0;
    // Pairs the roll again with the film's frames and start frame.
    virtual void RefreshPairing() = 0;
    // What every image receives; embedding writes Pairing().Pairs().
    virtual const halvex::TRollPairing &Pairing() const = 0;
};

// The image roll's pairing as the user sees it: what each tile receives,
// the mismatch bar, the paired frame in the information strip, and the
// two actions that change the pairing as a whole (reverse, start frame).
#include "ui/scans/image_roll_controller.h"

#include "app/scans/image_roll_store.h"
#include "app/user_prompts.h"
#include "common/halvex_error.h"
#include "ui/controls/scroll_list_box.h"

#include <QAbstractButton>
#include <QAction>
#include <QInputDialog>
#include <QLabel>

namespace {

// How far before the film's first frame "Start at Frame..." reaches: the
// blank frames a lab scans before frame 1 (00, 0, E) and a few to spare.
constexpr int kLeadingFramesAllowed = 9;

} // namespace

// Rebuilds FPairing from the store's frames and start frame for the selected film, then writes
// each tile's roles and size and refreshes the mismatch bar and the strip. A store error is
// reported and pairing still runs, with whatever frames were read before the failure.
void TImageRollController::RefreshPairing()
{
    const qint64 film = FFilmSide.SelectedFilmID();
    QList<halvex::TPairingFrame> frames;
    // Cleared first, so that no film, or a failed read, leaves no start frame from the previously
    // selected film.
    FStartFrame.reset();
    if (film != 0) {
        try {
            const TImageRollStore store(FFilmDb);
            frames = store.PairingFrames(film);
            FStartFrame = store.Read(film).StartFrame;
        } catch (const EHalvexError &error) {
            ReportError(error.message());
        }
    }
    FPairing = halvex::PairRoll(ImageFilenames(), frames, FStartFrame);

    TScrollListBox *roll = W.lbFrameRoll;
    {
        // Blocked so that the role and size-hint changes below reach no list signal handlers while
        // the tiles are rewritten.
        const QSignalBlocker blocker(roll);
        // Bounded by both counts, so a roll and a pairing of different lengths never index past
        // either one.
        for (int i = 0; i < roll->count() && i < FPairing.Images.size(); ++i) {
            QListWidgetItem *item = roll->item(i);
            const halvex::TPairingFrame *frame = FPairing.FrameOf(i);
            item->setData(kFrameNumberRole, frame ? QVariant(frame->Number) : QVariant());
            item->setData(kExposureLineRole, frame ? halvex::ExposureLine(*frame) : QString());
            // An image is "not embedded" exactly when the pairing gives it no frame.
            item->setData(kNotEmbeddedRole, frame == nullptr);
            item->setData(kNoScanRole, halvex::NoScanText(FPairing.Images.at(i).NoScanBefore));
            // Recomputed after the roles because the no-scan text decides whether the tile grows
            // by the gap height.
            item->setSizeHint(ItemSize(item));
        }
    }
    // Forces a relayout because the size hints changed while signals were blocked.
    roll->doItemsLayout();
    roll->viewport()->update();
    ShowMismatchBar();
    QListWidgetItem *selected = nullptr;
    // The strip follows the first selected tile; ShowPairedFrame clears it for any index outside
    // the pairing.
    ShowPairedFrame(roll->GetFirstSelectedItem(selected));
}

void TImageRollController::ShowMismatchBar()
{
    if (!W.layoutMismatchBar)
        return;
    // Hidden on an empty roll even when the counts differ.
    const bool show = W.lbFrameRoll->count() > 0 && FPairing.Mismatch();
    if (show) {
        if (W.lbMismatchBar)
            W.lbMismatchBar->setText(halvex::MismatchBarText(FPairing));
        if (W.bbResolveMismatch)
            W.bbResolveMismatch->setText(FPairing.PairableImages > FPairing.PairableFrames
                                             ? QStringLiteral("Exclude Extra Images")
                                             : QStringLiteral("Exclude Frames Without Scan"));
    }
    W.layoutMismatchBar->setVisible(show);
}

void TImageRollController::ShowPairedFrame(int Index)
{
    if (!W.lbPairedFrame)
        return;
    if (Index < 0 || Index >= FPairing.Images.size()) {
        W.lbPairedFrame->clear();
        return;
    }
    const halvex::TPairingFrame *frame = FPairing.FrameOf(Index);
    W.lbPairedFrame->setText(frame ? QStringLiteral("Frame %1").arg(frame->Number) : QStringLiteral("Not embedded"));
}

void TImageRollController::actReverseImageOrderExecute()
{
    TScrollListBox *roll = W.lbFrameRoll;
    if (roll->count() < 2)
        return;
    {
        const QSignalBlocker blocker(roll);
        QList<QListWidgetItem *> selected = roll->selectedItems();
        // Taking each item in turn to the front reverses the roll in place.
        for (int i = 1; i < roll->count(); ++i)
            roll->insertItem(0, roll->takeItem(i));
        // The selected items are reselected by pointer, so the same images stay selected at their
        // new positions.
        roll->clearSelection();
        for (QListWidgetItem *item : selected)
            item->setSelected(true);
    }
    // Saved and announced after the blocker ends, because the moves themselves emitted no signals.
    SaveImageOrder();
    lbFrameRollChange();
    roll->ScrollToSelectedItems(TEdgeAnchor::Top);
}

void TImageRollController::actStartAtFrameExecute()
{
    const qint64 film = FFilmSide.SelectedFilmID();
    if (film == 0 || FPairing.Frames.isEmpty())
        return;
    const int first = FPairing.Frames.first().Number;
    const int last = FPairing.Frames.last().Number;
    // The offered number is the stored start frame, else the first included frame's number, else
    // the first frame's number.
    int current = first;
    if (FStartFrame) {
        current = *FStartFrame;
    } else {
        for (const halvex::TPairingFrame &frame : std::as_const(FPairing.Frames))
            if (frame.Included) {
                current = frame.Number;
                break;
            }
    }
    // Example: frames 1 to 36 allow choices from -8 to 36.
    const int lowest = first - kLeadingFramesAllowed;
    std::optional<int> chosen;
    if (FrameNumberChooser) {
        chosen = FrameNumberChooser(current, lowest, last);
    } else {
        bool ok = false;
        const int value = QInputDialog::getInt(W.lbFrameRoll->window(), QStringLiteral("Start at Frame"),
                                               QStringLiteral("Frame number of the first image:"), current, lowest,
                                               last, 1, &ok);
        if (ok)
            chosen = value;
    }
    // The number offered pairs as the roll does now: keeping it changes nothing.
    if (!chosen || *chosen == current)
        return;
    try {
        // Clamped because a custom chooser may return any value; with a last frame of 36, a
        // returned 40 stores 36.
        TImageRollStore(FFilmDb).SetStartFrame(film, qBound(lowest, *chosen, last));
        FFilmSide.FilmDataChanged();
        FFilmSide.RequireReEmbed();
    } catch (const EHalvexError &error) {
        ReportError(error.message());
    }
    // Runs even after a store error, so the tiles show what is actually stored.
    RefreshPairing();
    lbFrameRollChange();
}

void TImageRollController::ResolveMismatch()
{
    if (!FPairing.Mismatch())
        return;
    if (FPairing.PairableImages > FPairing.PairableFrames) {
        // The images after the last frame; those before the start frame stay.
        QList<QListWidgetItem *> extra;
        // Example: 2 leading images, 36 pairable frames and 40 images remove items 38 and 39.
        for (int i = FPairing.LeadingImages + FPairing.PairableFrames; i < W.lbFrameRoll->count(); ++i)
            extra << W.lbFrameRoll->item(i);
        RemoveItems(extra);
        return;
    }
    const qint64 film = FFilmSide.SelectedFilmID();
    if (film == 0)
        return;
    try {
        TImageRollStore store(FFilmDb);
        for (const int frame : std::as_const(FPairing.FramesWithoutScan))
            store.SetFrameSync(FPairing.Frames.at(frame).ID, false);
        // -1: no frame row stays selected after the reload.
        FFilmSide.ReloadFrames(-1);
        FFilmSide.RequireReEmbed();
    } catch (const EHalvexError &error) {
        ReportError(error.message());
    }
    RefreshPairing();
}

/*
 * Drives the metadata panel: registers each editor with a TMetadata binder under its frames-table
 * column and saves edits as they happen. FMetadataFieldSets groups the editors that are written
 * together, and the two whole-roll check boxes decide whether the timestamp and rights groups go
 * to the selected frame or to every frame of the selected film. Every slot goes through Run, which
 * drops the call once any watched widget is destroyed and otherwise shows any thrown error through
 * RunShowingError. The binder's OnSaved leads to MetadataSaved, which refreshes the selection and
 * marks the film for re-embedding. Saving default rights and copying metadata from one frame to
 * other selected frames go through the same refresh and re-embed steps.
 */
#include "ui/metadata/metadata_controller.h"

#include "app/app_settings.h"
#include "app/metadata/default_rights.h"
#include "app/metadata/frame_metadata.h"
#include "app/scans/image_roll_store.h"
#include "app/user_prompts.h"
#include "common/capture_time.h"
#include "common/halvex_error.h"
#include "common/sql_text.h"
#include "ui/controls/ani_rectangle.h"
#include "ui/controls/scroll_list_box.h"
#include "ui/controls/ux_ani.h"
#include "ui/shell/film_selection.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QLocale>
#include <QStyle>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTimeEdit>

#include <tuple>

namespace {

// Length of the roll's single flash after a copy, in seconds.
constexpr double kRollFlashSeconds = 0.5;

const char kSyncNeedsSelection[] =
    "Select the image whose metadata is to be copied, then add the images that are to receive it with Ctrl+click "
    "or Shift+click, and choose \"Sync Metadata across Images\" again.";
// The camera has no clock: what it left is no date to embed.
const char kDownloadedHint[] = "Downloaded %1. This camera has no clock: type the date the picture was taken.";
const char kSyncNoTargets[] =
    "None of the other selected images is paired with a frame: there is nothing to copy the metadata to.";

} // namespace

TMetadataController::TMetadataController(const TMetadataWidgets &Widgets, QSqlDatabase FilmDB,
                                         TAppSettings &Settings, TFilmSelection &Selection,
                                         std::function<TUserPrompts &()> Prompts, QObject *Parent)
    : QObject(Parent), W(Widgets), FFilmDB(FilmDB), FSettings(Settings), FSelection(Selection),
      FPrompts(std::move(Prompts)), FMetadata(FilmDB)
{
    // Each control must be added before SetNumberRange or SetValueFilter is called for it, since
    // those look it up by index and ignore unknown controls.
    FMetadata.AddField(W.ebMetaTitle, nullptr, QStringLiteral("exif_title"));
    FMetadata.AddField(W.moMetaDescription, nullptr, QStringLiteral("exif_description"));
    FMetadata.AddField(W.moKeywords, nullptr, QStringLiteral("exif_keywords"));
    FMetadata.AddField(W.deFrameDate, W.teFrameTime, QStringLiteral("frame_date"));
    FMetadata.AddField(W.moMetaSublocation, nullptr, QStringLiteral("exif_sublocation"));
    FMetadata.AddField(W.ebMetaCity, nullptr, QStringLiteral("exif_city"));
    FMetadata.AddField(W.ebMetaCountry, nullptr, QStringLiteral("exif_country"));
    FMetadata.AddField(W.ebMetaState, nullptr, QStringLiteral("exif_state"));
    // Where the geotag writes positions; embedding writes them as GPS tags.
    for (auto [edit, column, limit] : {std::tuple{W.ebMetaLatitude, "latitude", 90.0},
                                        std::tuple{W.ebMetaLongitude, "longitude", 180.0}}) {
        // A missing coordinate edit is skipped, so FCoordinateEdits holds only the edits that
        // exist.
        if (!edit)
            continue;
        FMetadata.AddField(edit, nullptr, QString::fromLatin1(column));
        // Latitude accepts -90 through 90 and longitude -180 through 180.
        FMetadata.SetNumberRange(edit, -limit, limit);
        FCoordinateEdits.append(edit);
    }
    FMetadata.AddField(W.ebMetaAuthorName, nullptr, QStringLiteral("exif_author_name"));
    FMetadata.AddField(W.moMetaCopyright, nullptr, QStringLiteral("exif_copyright_notice"));
    FMetadata.AddField(W.ebMetaCreditLine, nullptr, QStringLiteral("exif_credit_line"));
    FMetadata.AddField(W.moMetaContactInfo, nullptr, QStringLiteral("exif_contact"));
    // Stored keywords are always tidy, also while a trailing comma is typed.
    FMetadata.SetValueFilter(W.moKeywords, &halvex::CleanUpKeywords);
    FMetadata.OnSaved = [this](qint64 FrameID) { MetadataSaved(FrameID); };

    // The timestamp group lists only the date editor; the binder reads the time through its
    // SubControl. Coordinates belong to no group, because ApplyMetaCoordinates saves them.
    FMetadataFieldSets[TMetadataGroup::Content] = {W.ebMetaTitle, W.moMetaDescription};
    FMetadataFieldSets[TMetadataGroup::Keywords] = {W.moKeywords};
    FMetadataFieldSets[TMetadataGroup::Timestamp] = {W.deFrameDate};
    FMetadataFieldSets[TMetadataGroup::Location] = {W.moMetaSublocation, W.ebMetaCity, W.ebMetaCountry,
                                                    W.ebMetaState};
    FMetadataFieldSets[TMetadataGroup::Rights] = {W.ebMetaAuthorName, W.moMetaCopyright, W.ebMetaCreditLine,
                                                  W.moMetaContactInfo};

    // Every edit is written at once; a failure is shown, never dropped.
    const auto handler = [this](void (TMetadataController::*Handler)()) {
        // Turns a member function into a slot that calls it through Run.
        return [this, Handler] { Run([this, Handler] { (this->*Handler)(); }); };
    };
    // textChanged fires on each keystroke, so every keystroke is a save.
    connect(W.ebMetaTitle, &QLineEdit::textChanged, this, handler(&TMetadataController::ApplyMetaContentToFrame));
    connect(W.moMetaDescription, &QPlainTextEdit::textChanged, this,
            handler(&TMetadataController::ApplyMetaContentToFrame));
    // Typing passes false; leaving the memo passes true through eventFilter.
    connect(W.moKeywords, &QPlainTextEdit::textChanged, this, [this] { Run([this] { moKeywordsChange(false); }); });
    FKeywordsMemo = W.moKeywords;
    FKeywordsMemo->installEventFilter(this);
    // The date and the time editor both save the combined date-time column.
    connect(W.deFrameDate, &QDateEdit::dateChanged, this, handler(&TMetadataController::ApplyMetaTimestamp));
    connect(W.teFrameTime, &QTimeEdit::timeChanged, this, handler(&TMetadataController::ApplyMetaTimestamp));
    connect(W.moMetaSublocation, &QPlainTextEdit::textChanged, this, handler(&TMetadataController::ApplyMetaLocation));
    for (QLineEdit *edit : {W.ebMetaCity, W.ebMetaCountry, W.ebMetaState})
        connect(edit, &QLineEdit::textChanged, this, handler(&TMetadataController::ApplyMetaLocation));
    // A coordinate is marked while typed and saved when the edit is left
    // (Enter, focus): "-3" on the way to "-33.9" is no position to store.
    // Out of range it stays marked and is not saved; empty clears it.
    for (QLineEdit *edit : std::as_const(FCoordinateEdits)) {
        // MarkCoordinate is called directly rather than through Run; it checks FWidgetsGone
        // itself.
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { MarkCoordinate(edit); });
        connect(edit, &QLineEdit::editingFinished, this, handler(&TMetadataController::ApplyMetaCoordinates));
    }
    for (QLineEdit *edit : {W.ebMetaAuthorName, W.ebMetaCreditLine})
        connect(edit, &QLineEdit::textChanged, this, handler(&TMetadataController::ApplyMetaRights));
    for (QPlainTextEdit *memo : {W.moMetaCopyright, W.moMetaContactInfo})
        connect(memo, &QPlainTextEdit::textChanged, this, handler(&TMetadataController::ApplyMetaRights));
    // Checking a box writes the shown values to the whole roll; unchecking writes nothing.
    connect(W.cbTimestampWholeRoll, &QCheckBox::toggled, this,
            [this](bool checked) { Run([this, checked] { cbTimestampWholeRollChange(checked); }); });
    connect(W.cbApplyAuthorToWholeRoll, &QCheckBox::toggled, this,
            [this](bool checked) { Run([this, checked] { cbApplyAuthorToWholeRollChange(checked); }); });
    connect(W.bbSaveAuthorAsDefault, &QAbstractButton::clicked, this,
            [this] { Run([this] { bbSaveAuthorAsDefaultClick(); }); });
    connect(W.actCopyMetadataAcrossImages, &QAction::triggered, this,
            [this] { Run([this] { actSyncImageMetadataRecordsExecute(); }); });

    // The window takes its widgets down before its controllers: from the
    // first one gone, nothing is saved or shown any more.
    const std::initializer_list<QObject *> watched = {
        W.MetadataTabControl, W.ebMetaTitle,      W.moMetaDescription, W.moKeywords,      W.deFrameDate,
        W.teFrameTime,        W.moMetaSublocation, W.ebMetaCity,       W.ebMetaCountry,   W.ebMetaState,
        W.ebMetaAuthorName,   W.moMetaCopyright,  W.ebMetaCreditLine,  W.moMetaContactInfo, W.sgFrames,
        W.lbFrameRoll,        W.bbEmbed,       W.AniRectLoader};
    for (QObject *widget : watched)
        connect(widget, &QObject::destroyed, this, [this] { FWidgetsGone = true; });
    // The coordinate edits are watched separately because they may be missing and only the
    // existing ones are in FCoordinateEdits.
    for (QLineEdit *edit : std::as_const(FCoordinateEdits))
        connect(edit, &QObject::destroyed, this, [this] { FWidgetsGone = true; });
}

TMetadataController::~TMetadataController()
{
    // Qt keeps a plain pointer to an event filter.
    if (FKeywordsMemo)
        FKeywordsMemo->removeEventFilter(this);
}

void TMetadataController::Run(const std::function<void()> &Action)
{
    if (FWidgetsGone)
        return;
    // Errors thrown by Action are shown through the prompts rather than passed on.
    RunShowingError(FPrompts(), Action);
}

bool TMetadataController::eventFilter(QObject *Watched, QEvent *Event)
{
    // Only the keywords memo losing focus is acted on; the event is always passed on to the base
    // class.
    if (Watched == W.moKeywords && Event->type() == QEvent::FocusOut && !FWidgetsGone)
        Run([this] { moKeywordsChange(true); });
    return QObject::eventFilter(Watched, Event);
}

void TMetadataController::FrameSelected()
{
    if (FWidgetsGone)
        return;
    const QSqlRecord frame = FSelection.SelectedFrame();
    const bool frameSelected = !frame.isEmpty();
    FMetadata.Load(frame);
    ShowDateOrigin(frame);
    for (int page = 0; page < W.MetadataTabControl->count(); ++page) {
        QWidget *widget = W.MetadataTabControl->widget(page);
        // Every page except the film page is enabled only while a frame is selected.
        if (widget->objectName() != QLatin1String("tabFilm")) // the film's page follows the film
            widget->setEnabled(frameSelected);
    }
}

void TMetadataController::ShowDateOrigin(const QSqlRecord &Frame)
{
    if (!W.lbFrameDateOrigin)
        return;
    const QVariant date = Frame.value(QStringLiteral("frame_date"));
    // The hint shows only for a frame with a date whose date_origin is not a capture time.
    const bool downloadTime = !Frame.isEmpty() && !date.isNull()
        && !halvex::IsCaptureTime(Frame.value(QStringLiteral("date_origin")).toString());
    W.lbFrameDateOrigin->setVisible(downloadTime);
    if (!downloadTime) {
        W.lbFrameDateOrigin->clear();
        return;
    }
    const QDateTime downloaded = halvex::dbTextToDateTime(date.toString());
    W.lbFrameDateOrigin->setText(QString::fromLatin1(kDownloadedHint)
                                     .arg(downloaded.isValid() ? QLocale().toString(downloaded, QLocale::ShortFormat)
                                                               : date.toString()));
}

// ---- Saving -------------------------------------------------------------------------

void TMetadataController::ApplyMetaCoordinates()
{
    const QSqlRecord frame = FSelection.SelectedFrame();
    if (frame.isEmpty())
        return;
    // A missing id reads as 0, which stops the save below.
    const qint64 frameID = frame.value(QStringLiteral("id")).toLongLong();
    // Only a value that differs from the stored one is an edit.
    QList<QWidget *> changed;
    for (QLineEdit *edit : std::as_const(FCoordinateEdits)) {
        const QVariant stored = frame.value(FMetadata.FieldName(edit));
        const QVariant typed = FMetadata.ValueOf(edit);
        // E.g. stored 12.5 and typed "12.50" is no edit; empty text against a stored value saves
        // NULL; "200" in longitude is invalid and skipped.
        if (typed.isValid() && (typed.isNull() != stored.isNull() || typed.toDouble() != stored.toDouble()))
            changed << edit;
    }
    if (frameID != 0 && !changed.isEmpty())
        FMetadata.Save(changed, frameID, 0);
}

void TMetadataController::MarkCoordinate(QLineEdit *Edit)
{
    if (FWidgetsGone)
        return;
    const bool acceptable = FMetadata.IsAcceptable(Edit);
    // The style is refreshed only when acceptability changes, not on every keystroke.
    if (Edit->property("invalid").toBool() == !acceptable)
        return;
    Edit->setProperty("invalid", !acceptable);
    Edit->setToolTip(acceptable ? QString()
                                : Edit == W.ebMetaLatitude
                                      ? QStringLiteral("Latitude is a number from -90 to 90; empty clears it.")
                                      : QStringLiteral("Longitude is a number from -180 to 180; empty clears it."));
    Edit->style()->unpolish(Edit); // the style sheet reads the property
    Edit->style()->polish(Edit);
}

void TMetadataController::SaveMetadataToFrame(TMetadataGroup Group)
{
    // With no frame selected the id reads as 0 and nothing is saved.
    const qint64 frameID = FSelection.SelectedFrame().value(QStringLiteral("id")).toLongLong();
    if (frameID != 0)
        FMetadata.Save(FMetadataFieldSets[Group], frameID, 0);
}

void TMetadataController::SaveMetadataToRoll(TMetadataGroup Group)
{
    const qint64 filmID = FSelection.SelectedFilmID();
    // Frame 0 with a film ID writes to every frame of that film.
    if (filmID != 0)
        FMetadata.Save(FMetadataFieldSets[Group], 0, filmID);
}

void TMetadataController::MetadataSaved(qint64 FrameID)
{
    FSelection.RefreshFrameValues();
    // Frame 0 means the save went to a whole roll or to every frame, so the frame grid is
    // animated.
    if (FrameID == 0)
        W.AniRectLoader->AnimateInControls(W.sgFrames, W.sgFrames); // the roll took it
    RequireReEmbed();
}

void TMetadataController::moKeywordsChange(bool EditingFinished)
{
    // Text set by the binder's Load is not saved or reformatted.
    if (FMetadata.InLoad())
        return; // the stored text is shown as it is
    // While the memo is being rewritten below, its change signal only saves.
    if (FKeywordsCleanUp) {
        ApplyMetaKeywords();
        return;
    }
    QPlainTextEdit *memo = W.moKeywords;
    const QString text = memo->toPlainText();
    QString shown;
    if (EditingFinished) {
        shown = halvex::CleanUpKeywords(text);
    } else {
        // One character for one, so the cursor keeps its place.
        shown = text;
        // Replacing each newline with a comma keeps the length, so the old cursor position still
        // fits.
        shown.replace(QLatin1Char('\n'), QLatin1Char(','));
    }
    if (shown == text) {
        // Leaving the memo with already tidy text saves nothing.
        if (!EditingFinished) // leaving the memo unchanged is no edit
            ApplyMetaKeywords();
        return;
    }
    // setPlainText moves the cursor, so its position is kept to restore it.
    const int position = memo->textCursor().position();
    {
        const QScopedValueRollback<bool> cleaning(FKeywordsCleanUp, true);
        memo->setPlainText(shown); // its change event saves
    }
    QTextCursor cursor = memo->textCursor();
    // After focus-out the cursor goes to the end; while typing it returns to its place, clamped to
    // the new length.
    cursor.setPosition(EditingFinished ? int(shown.size()) : qMin(position, int(shown.size())));
    memo->setTextCursor(cursor);
}

void TMetadataController::ApplyMetaTimestamp()
{
    // The check box decides between every frame of the film and the selected frame alone.
    if (W.cbTimestampWholeRoll->isChecked())
        SaveMetadataToRoll(TMetadataGroup::Timestamp);
    else
        SaveMetadataToFrame(TMetadataGroup::Timestamp);
}

void TMetadataController::ApplyMetaRights()
{
    if (W.cbApplyAuthorToWholeRoll->isChecked())
        SaveMetadataToRoll(TMetadataGroup::Rights);
    else
        SaveMetadataToFrame(TMetadataGroup::Rights);
}

void TMetadataController::cbTimestampWholeRollChange(bool Checked)
{
    // Unchecking leaves the frames' values as they are.
    if (Checked)
        SaveMetadataToRoll(TMetadataGroup::Timestamp);
}

void TMetadataController::cbApplyAuthorToWholeRollChange(bool Checked)
{
    if (Checked)
        SaveMetadataToRoll(TMetadataGroup::Rights);
}

// ---- Default rights -------------------------------------------------------------------

void TMetadataController::bbSaveAuthorAsDefaultClick()
{
    // The defaults are written and stored before the question, so they hold whatever is answered.
    WriteDefaultRights(FSettings,
                       {W.ebMetaAuthorName->text(), TMetadata::MemoText(W.moMetaCopyright->toPlainText()),
                        W.ebMetaCreditLine->text(), TMetadata::MemoText(W.moMetaContactInfo->toPlainText())});
    FSettings.Save();
    const int answer = FPrompts().AskWithButtons(
        TUserPrompts::Kind::Information, QString::fromLatin1(kDefaultRightsQuestion),
        {QStringLiteral("No, future imports only"), QStringLiteral("Yes, apply to all imports")}, 1);
    // 1 is the index of "Yes, apply to all imports" in the button list.
    if (answer == 1)
        ApplyDefaultRightsToAllFilms();
}

void TMetadataController::ApplyDefaultRightsToAllFilms()
{
    // Frame 0 and film 0 write the rights to every frame. OnSaved re-embeds only the selected
    // film, so all films' embedded states are cleared on the next line.
    FMetadata.Save(FMetadataFieldSets[TMetadataGroup::Rights], 0, 0);
    halvex::ClearAllEmbeddedStates(FFilmDB);
    FSelection.RefreshSelectedFilm();
}

// ---- Copying across images ----------------------------------------------------------------

void TMetadataController::actSyncImageMetadataRecordsExecute()
{
    TScrollListBox *roll = W.lbFrameRoll;
    const qint32 sourceID = FSelection.SelectedFrame().value(QStringLiteral("id")).toInt();
    // Needs a selected source frame and more than one selected item in the roll.
    if (!roll->IsMultiItemSelection() || sourceID == 0) {
        FPrompts().ShowMessage(TUserPrompts::Kind::Information, QString::fromLatin1(kSyncNeedsSelection));
        return;
    }
    // Entry i of the ID list belongs to item i of the roll; PairedFrameIDs is used when it is set.
    const QList<qint32> frameIDs = PairedFrameIDs ? PairedFrameIDs() : FSelection.IncludedFrameIDs();
    QList<qint32> targets;
    for (int i = 0; i < roll->count() && i < frameIDs.size(); ++i) {
        // Unpaired items (ID 0), the source itself and unselected items are skipped.
        if (frameIDs.at(i) != 0 && frameIDs.at(i) != sourceID && roll->item(i)->isSelected())
            targets.append(frameIDs.at(i));
    }
    if (targets.isEmpty()) {
        FPrompts().ShowMessage(TUserPrompts::Kind::Information, QString::fromLatin1(kSyncNoTargets));
        return;
    }
    // The date is the frame's own: the exif_ columns and the position travel
    // (frames of one scene share where they were taken).
    QStringList columns;
    for (QWidget *control : FMetadata.Controls()) {
        const QString column = FMetadata.FieldName(control);
        // The prefix check ignores case; frame_date never matches, so each frame keeps its own
        // date.
        if (column.toLower().startsWith(QLatin1String("exif_")))
            columns << column;
    }
    // The position columns, altitude included, are added by name because they lack the prefix.
    columns << QStringLiteral("latitude") << QStringLiteral("longitude") << QStringLiteral("altitude");
    halvex::CopyFrameMetadata(FFilmDB, columns, sourceID, targets);
    // The frame values are refreshed after the copy, then the film is marked for re-embedding and
    // the roll flashes.
    FSelection.RefreshFrameValues();
    RequireReEmbed();
    TUXAni::AnimatorOf(roll)->FlashOnce(kRollFlashSeconds);
    const QString number = FSelection.SelectedFrame().value(QStringLiteral("frame_number")).toString();
    FPrompts().ShowMessage(TUserPrompts::Kind::Information,
                           QStringLiteral("The metadata of frame %1, its position included, was copied to %2.")
                               .arg(number, targets.size() == 1 ? QStringLiteral("1 other image")
                                                                : QStringLiteral("%1 other images").arg(targets.size())));
}

// ---- Embedded state ----------------------------------------------------------------------

void TMetadataController::RequireReEmbed()
{
    if (FWidgetsGone)
        return;
    const qint64 filmID = FSelection.SelectedFilmID();
    // The film is shown as needing re-embedding only when the store reports a change for it.
    if (filmID == 0 || !TImageRollStore(FFilmDB).RequireReEmbed(filmID))
        return;
    ShowReEmbedNeeded();
}

void TMetadataController::ShowReEmbedNeeded()
{
    if (FWidgetsGone)
        return;
    // The film is refreshed so its cleared embedded state is read again; the embed action is
    // enabled only when the roll has images.
    FSelection.RefreshSelectedFilm();
    const bool hasImages = W.lbFrameRoll->count() > 0;
    W.actEmbedImageMetadata->setEnabled(hasImages);
    if (hasImages)
        TUXAni::AnimatorOf(W.bbEmbed)->ShakeBriefly(0);
}

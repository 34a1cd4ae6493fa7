#pragma once

#include "ui/metadata/metadata_binder.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <functional>

class QAbstractButton;
class QAction;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTimeEdit;
class QWidget;
class TAniRectangle;
class TAppSettings;
class TFilmSelection;
class TScrollListBox;
class TUserPrompts;

enum class TMetadataGroup { Content, Keywords, Timestamp, Location, Rights };

// The widgets of the "Metadata" panel and what its flow touches beside it;
// the window owns them all.
struct TMetadataWidgets {
    QTabWidget *MetadataTabControl = nullptr; // its pages are editable while a frame is selected
    QLineEdit *ebMetaTitle = nullptr;
    QPlainTextEdit *moMetaDescription = nullptr;
    QPlainTextEdit *moKeywords = nullptr;
    QDateEdit *deFrameDate = nullptr;
    QTimeEdit *teFrameTime = nullptr;
    QCheckBox *cbTimestampWholeRoll = nullptr;
    // Under the date: says a clockless body's date is its download time (may be null).
    QLabel *lbFrameDateOrigin = nullptr;
    QPlainTextEdit *moMetaSublocation = nullptr;
    QLineEdit *ebMetaCity = nullptr;
    QLineEdit *ebMetaCountry = nullptr;
    QLineEdit *ebMetaState = nullptr;
    QLineEdit *ebMetaLatitude = nullptr; // degrees, north positive
    QLineEdit *ebMetaLongitude = nullptr; // degrees, east positive
    QLineEdit *ebMetaAuthorName = nullptr;
    QPlainTextEdit *moMetaCopyright = nullptr;
    QLineEdit *ebMetaCreditLine = nullptr;
    QPlainTextEdit *moMetaContactInfo = nullptr;
    QCheckBox *cbApplyAuthorToWholeRoll = nullptr;
    QAbstractButton *bbSaveAuthorAsDefault = nullptr;
    QWidget *sgFrames = nullptr;          // a roll-wide save flies over it
    TScrollListBox *lbFrameRoll = nullptr; // selected images; flashes after a copy
    QWidget *bbEmbed = nullptr;        // the embed button; shakes when needed again
    TAniRectangle *AniRectLoader = nullptr;
    QAction *actCopyMetadataAcrossImages = nullptr;
    QAction *actEmbedImageMetadata = nullptr;
};

// The frames' descriptive metadata: every edit is written at once, to the
// selected frame or (timestamp and rights, when asked) to the whole roll;
// default rights; copying a frame's metadata to other selected images; and
// the film's embedded state, which every change of what embedding writes
// clears (RequireReEmbed).
class TMetadataController : public QObject {
    Q_OBJECT
public:
    TMetadataController(const TMetadataWidgets &Widgets, QSqlDatabase FilmDB, TAppSettings &Settings,
                        TFilmSelection &Selection, std::function<TUserPrompts &()> Prompts, QObject *Parent);
    ~TMetadataController() override;

    TMetadata &Metadata() { return FMetadata; }
    QList<QWidget *> FieldSet(TMetadataGroup Group) const { return FMetadataFieldSets.value(Group); }

    // The selected frame changed (or no film is shown): the editors follow,
    // editable only while there is a frame to write to.
    void FrameSelected();

    // The selected film's images no longer hold its current data: clears its
    // embedded state once, refreshes the film list and offers "Embed Data"
    // again (with a shake of its button) when the roll has images. Nothing
    // happens when the film is not embedded. For every flow that changes
    // frames, metadata, inclusion or image order; EFilmDBError when the
    // database fails.
    void RequireReEmbed();
    // For a flow that cleared the embedded state in its own transaction: the
    // film list and "Embed Data" show it as RequireReEmbed would.
    void ShowReEmbedNeeded();

    // ---- Handlers (database errors are shown to the user) -----------------------
    void SaveMetadataToFrame(TMetadataGroup Group);
    void SaveMetadataToRoll(TMetadataGroup Group);
    void ApplyMetaContentToFrame() { SaveMetadataToFrame(TMetadataGroup::Content); }
    // Keywords stay one comma-separated line; while typing, Enter becomes a
    // comma at once, and leaving the memo tidies the rest.
    void moKeywordsChange(bool EditingFinished);
    void ApplyMetaKeywords() { SaveMetadataToFrame(TMetadataGroup::Keywords); }
    void ApplyMetaTimestamp();
    void ApplyMetaLocation() { SaveMetadataToFrame(TMetadataGroup::Location); }
    // Saves the frame's latitude and longitude when they differ from the stored ones.
    void ApplyMetaCoordinates();
    // Marks a latitude or longitude that is no value to save.
    void MarkCoordinate(QLineEdit *Edit);
    void ApplyMetaRights();
    void cbTimestampWholeRollChange(bool Checked);
    void cbApplyAuthorToWholeRollChange(bool Checked);
    void bbSaveAuthorAsDefaultClick();
    void ApplyDefaultRightsToAllFilms();
    void actSyncImageMetadataRecordsExecute();
    // The frame each roll image receives (0: none), from the image roll's
    // pairing; unset, image i belongs to the i-th included frame.
    std::function<QList<qint32>()> PairedFrameIDs;

    static constexpr char kDefaultRightsQuestion[] =
        "Do you want to also apply the rights information to all previously imported films?";

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void Run(const std::function<void()> &Action);
    void MetadataSaved(qint64 FrameID);
    // The hint under the date for a frame whose date is its download time.
    void ShowDateOrigin(const QSqlRecord &Frame);

    TMetadataWidgets W;
    QSqlDatabase FFilmDB;
    TAppSettings &FSettings;
    TFilmSelection &FSelection;
    std::function<TUserPrompts &()> FPrompts;
    TMetadata FMetadata;
    QMap<TMetadataGroup, QList<QWidget *>> FMetadataFieldSets;
    QList<QLineEdit *> FCoordinateEdits; // latitude and longitude, when the window has them
    QPointer<QPlainTextEdit> FKeywordsMemo; // watched for leaving it
    bool FKeywordsCleanUp = false; // the memo's tag: the clean-up is writing it
    bool FWidgetsGone = false;     // the window is taking its widgets down
};

/*
 * Runs the negative conversion window. The constructor loads the film's saved settings into the
 * controls, and LoadRoll decodes every scan for the preview. Each control change writes FSettings
 * and calls RefreshPreview, which recomputes all frames, icons and status notes. A drag on the
 * preview becomes a base or grey area in scan pixels. Convert saves the settings and runs
 * TRollConverter on a pool thread with copies of the roll data; Finished, back on the UI thread,
 * stores the analysis and may switch the roll to its positives. FStop is shared with the worker to
 * cancel it, and FUpdating keeps values set by code from being read back as edits.
 */
#include "ui/negatives/convert_negatives_dialog.h"

#include <QScopeGuard>

#include "app/negatives/worker_decoding.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

using namespace halvex;
using namespace halvex::negatives;

namespace {

// The preview size handed to FPreview.Load; PickArea maps picks back to scan pixels through
// FPreview.Scale.
constexpr int kPreviewSide = 720;

// Builds a toggle button with an object name and no parent; it is reparented when its layout is
// set on the dialog.
QPushButton *checkable(const QString &Name, const QString &Text)
{
    auto *b = new QPushButton(Text);
    b->setObjectName(Name);
    b->setCheckable(true);
    return b;
}

} // namespace

TConvertNegativesDialog::TConvertNegativesDialog(QSqlDatabase FilmDB, TNegativeRoll Roll, QWidget *Parent)
    : QDialog(Parent), FFilmDB(std::move(FilmDB)), FRoll(std::move(Roll))
{
    setObjectName(QStringLiteral("frmConvertNegatives"));
    setWindowTitle(QStringLiteral("Convert Negatives"));
    // The settings are read before the controls exist, and ShowSettings must follow BuildLayout
    // because it writes into the combo boxes it creates.
    FSettings = LoadNegativeSettings(FFilmDB, FRoll.FilmID);
    BuildLayout();
    ShowSettings();
    // The watcher emits finished on the UI thread, so Finished may touch widgets directly.
    connect(&FWatcher, &QFutureWatcher<TRollOutcome>::finished, this, &TConvertNegativesDialog::Finished);
}

TConvertNegativesDialog::~TConvertNegativesDialog()
{
    // The worker captures this and reads FStop and FDone, so a running conversion is told to stop
    // and waited for before the members go away.
    FStop = true;
    FWatcher.waitForFinished();
}

void TConvertNegativesDialog::BuildLayout()
{
    lstNegativeRoll = new QListWidget;
    lstNegativeRoll->setObjectName(QStringLiteral("lstNegativeRoll"));
    lstNegativeRoll->setViewMode(QListView::IconMode);
    lstNegativeRoll->setFlow(QListView::LeftToRight);
    lstNegativeRoll->setWrapping(false);
    lstNegativeRoll->setIconSize(QSize(120, 80));
    lstNegativeRoll->setFixedHeight(130);
    imgNegativePreview = new QLabel;
    imgNegativePreview->setObjectName(QStringLiteral("imgNegativePreview"));
    imgNegativePreview->setMinimumSize(480, 320);
    imgNegativePreview->setAlignment(Qt::AlignCenter);
    imgNegativePreview->installEventFilter(this);
    lblNegativeStatus = new QLabel;
    lblNegativeStatus->setObjectName(QStringLiteral("lblNegativeStatus"));
    lblNegativeStatus->setWordWrap(true);

    cbFilmKind = new QComboBox;
    cbFilmKind->setObjectName(QStringLiteral("cbFilmKind"));
    cbFilmKind->addItem(QStringLiteral("Colour negative"), int(TFilmKind::Colour));
    cbFilmKind->addItem(QStringLiteral("Black-and-white negative"), int(TFilmKind::BlackAndWhite));
    cbFilmKind->addItem(QStringLiteral("Slide (not inverted)"), int(TFilmKind::Slide));
    cbOutputFormat = new QComboBox;
    cbOutputFormat->setObjectName(QStringLiteral("cbOutputFormat"));
    cbOutputFormat->addItem(QStringLiteral("16-bit TIFF"), int(TOutputFormat::Tiff));
    cbOutputFormat->addItem(QStringLiteral("JPEG"), int(TOutputFormat::Jpeg));
    cbOutputSpace = new QComboBox;
    cbOutputSpace->setObjectName(QStringLiteral("cbOutputSpace"));
    cbOutputSpace->addItem(QStringLiteral("sRGB"), int(TOutputSpace::Srgb));
    cbOutputSpace->addItem(QStringLiteral("Adobe RGB"), int(TOutputSpace::AdobeRgb));
    cbOutputSpace->addItem(QStringLiteral("ProPhoto RGB"), int(TOutputSpace::ProPhoto));
    cbOutputSpace->addItem(QStringLiteral("Linear"), int(TOutputSpace::Linear));
    chkAutoExposure = new QCheckBox(QStringLiteral("Even out the frames' exposure"));
    chkAutoExposure->setObjectName(QStringLiteral("chkAutoExposure"));
    spFrameExposure = new QDoubleSpinBox;
    spFrameExposure->setObjectName(QStringLiteral("spFrameExposure"));
    spFrameExposure->setRange(-5, 5);
    spFrameExposure->setSingleStep(0.1);
    spFrameExposure->setSuffix(QStringLiteral(" EV"));
    btnPickBase = checkable(QStringLiteral("btnPickBase"), QStringLiteral("Pick Film Base"));
    btnPickNeutral = checkable(QStringLiteral("btnPickNeutral"), QStringLiteral("Pick Grey"));
    btnClearPicks = new QPushButton(QStringLiteral("Clear Picks"));
    btnClearPicks->setObjectName(QStringLiteral("btnClearPicks"));
    chkUsePositives = new QCheckBox(QStringLiteral("Use the positives as the roll's images"));
    chkUsePositives->setObjectName(QStringLiteral("chkUsePositives"));
    pbConvert = new QProgressBar;
    pbConvert->setObjectName(QStringLiteral("pbConvert"));
    btnConvert = new QPushButton(QStringLiteral("Convert"));
    btnConvert->setObjectName(QStringLiteral("btnConvert"));
    btnConvert->setDefault(true);
    btnCancelConvert = new QPushButton(QStringLiteral("Cancel"));
    btnCancelConvert->setObjectName(QStringLiteral("btnCancelConvert"));

    auto *picks = new QHBoxLayout;
    picks->addWidget(btnPickBase);
    picks->addWidget(btnPickNeutral);
    picks->addWidget(btnClearPicks);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Film:"), cbFilmKind);
    form->addRow(QStringLiteral("Frame exposure:"), spFrameExposure);
    form->addRow(QString(), chkAutoExposure);
    form->addRow(QStringLiteral("Pick on the preview:"), picks);
    form->addRow(QStringLiteral("Format:"), cbOutputFormat);
    form->addRow(QStringLiteral("Colour space:"), cbOutputSpace);
    form->addRow(QString(), chkUsePositives);
    auto *side = new QVBoxLayout;
    side->addLayout(form);
    side->addStretch();
    side->addWidget(lblNegativeStatus);
    auto *top = new QHBoxLayout;
    top->addWidget(imgNegativePreview, 1);
    top->addLayout(side);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(pbConvert, 1);
    buttons->addWidget(btnConvert);
    buttons->addWidget(btnCancelConvert);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(lstNegativeRoll);
    layout->addLayout(buttons);

    connect(lstNegativeRoll, &QListWidget::currentRowChanged, this, &TConvertNegativesDialog::ShowFrame);
    // One handler for all three combo boxes and the check box. It rereads every control, so it
    // does not matter which one fired. It is skipped while ShowSettings or ShowFrame set values
    // from code.
    auto changed = [this] {
        if (FUpdating)
            return;
        FSettings.Kind = TFilmKind(cbFilmKind->currentData().toInt());
        FSettings.Format = TOutputFormat(cbOutputFormat->currentData().toInt());
        FSettings.Space = TOutputSpace(cbOutputSpace->currentData().toInt());
        FSettings.AutoExposure = chkAutoExposure->isChecked();
        RefreshPreview();
    };
    connect(cbFilmKind, &QComboBox::currentIndexChanged, this, changed);
    connect(cbOutputFormat, &QComboBox::currentIndexChanged, this, changed);
    connect(cbOutputSpace, &QComboBox::currentIndexChanged, this, changed);
    connect(chkAutoExposure, &QCheckBox::toggled, this, changed);
    // Exposure is kept per scan, keyed by its file name rather than its row or path. A row of -1,
    // with no frame selected, has no scan to store it for.
    connect(spFrameExposure, &QDoubleSpinBox::valueChanged, this, [this](double EV) {
        const int row = lstNegativeRoll->currentRow();
        if (FUpdating || row < 0)
            return;
        FSettings.ExposureEV.insert(QFileInfo(FRoll.Scans[row]).fileName(), EV);
        RefreshPreview();
    });
    // The two pick buttons exclude each other: turning one on turns the other off, and both may be
    // off, which ends picking in eventFilter.
    connect(btnPickBase, &QPushButton::toggled, this, [this](bool On) { if (On) btnPickNeutral->setChecked(false); });
    connect(btnPickNeutral, &QPushButton::toggled, this, [this](bool On) { if (On) btnPickBase->setChecked(false); });
    // Drops the picked base and every grey pick. The preview then falls back to the base from the
    // rebates or the estimate.
    connect(btnClearPicks, &QPushButton::clicked, this, [this] {
        FSettings.Base.reset();
        FSettings.Neutrals.clear();
        RefreshPreview();
    });
    connect(btnConvert, &QPushButton::clicked, this, &TConvertNegativesDialog::Convert);
    // Cancel goes through reject, which during a conversion only asks it to stop.
    connect(btnCancelConvert, &QPushButton::clicked, this, &TConvertNegativesDialog::reject);
}

void TConvertNegativesDialog::ShowSettings()
{
    FUpdating = true;
    // An unset stored kind shows the roll's default. findData gives -1 for a value not in the
    // list, and that leaves the box with no selection.
    cbFilmKind->setCurrentIndex(cbFilmKind->findData(int(FSettings.Kind.value_or(FRoll.DefaultKind))));
    cbOutputFormat->setCurrentIndex(cbOutputFormat->findData(int(FSettings.Format)));
    cbOutputSpace->setCurrentIndex(cbOutputSpace->findData(int(FSettings.Space)));
    chkAutoExposure->setChecked(FSettings.AutoExposure);
    FUpdating = false;
}

void TConvertNegativesDialog::LoadRoll()
{
    lblNegativeStatus->setText(QStringLiteral("Reading the roll..."));
    pbConvert->setRange(0, int(FRoll.Scans.size()));
    // Load runs to the end before returning. The callback moves the bar and processes pending
    // events other than user input, so the window repaints while clicks and keys wait until
    // decoding ends.
    FPreview.Load(FRoll.Scans, WorkerScanDecoder(), kPreviewSide, [this](int Done, int) {
        pbConvert->setValue(Done);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    pbConvert->setValue(0);
    // The list items are made only after decoding, one per scan, in scan order, so row i is
    // FRoll.Scans[i].
    lstNegativeRoll->clear();
    for (const QString &scan : FRoll.Scans)
        lstNegativeRoll->addItem(new QListWidgetItem(QFileInfo(scan).fileName()));
    // The preview is computed before row 0 is selected, because selecting it emits
    // currentRowChanged and ShowFrame draws the computed picture.
    RefreshPreview();
    lstNegativeRoll->setCurrentRow(0);
}

void TConvertNegativesDialog::RefreshPreview()
{
    // With no decoded frames there is nothing to recompute or show.
    if (FPreview.Frames() == 0)
        return;
    try {
        // An unset kind is fixed to the roll's default here, so after the first refresh
        // FSettings.Kind holds a value and Convert saves that.
        FSettings.Kind = FSettings.Kind.value_or(FRoll.DefaultKind);
        FPreview.Update(ChoicesFor(FRoll, FSettings));
    } catch (const std::exception &e) {
        lblNegativeStatus->setText(UserErrorText(e));
        return;
    }
    QStringList notes;
    for (int i = 0; i < FPreview.Frames(); ++i) {
        QListWidgetItem *item = lstNegativeRoll->item(i);
        if (!item)
            continue;
        const QString name = QFileInfo(FRoll.Scans[i]).fileName();
        // A frame that failed to decode gets its error as tooltip and note, and no icon.
        if (!FPreview.Error(i).isEmpty()) {
            item->setToolTip(FPreview.Error(i));
            notes << FPreview.Error(i);
            continue;
        }
        item->setIcon(QIcon(QPixmap::fromImage(FPreview.Picture(i))));
        // The analysis holds one entry per frame, indexed like the scans. Its flags become the
        // item's tooltip and a note prefixed with the file name.
        const QStringList flags = FPreview.Analysis().Frames[size_t(i)].Flags;
        item->setToolTip(flags.join(QStringLiteral("; ")));
        if (!flags.isEmpty())
            notes << QStringLiteral("%1: %2").arg(name, flags.join(QStringLiteral("; ")));
    }
    const TRollAnalysis &a = FPreview.Analysis();
    // The base note comes first. A picked base reads "Film base: picked", even when rebates were
    // found. Rebates without a pick read "from the rebates". With neither, the note says the base
    // is estimated from the pictures.
    notes.prepend(a.BaseFromRebate || FSettings.Base ? QStringLiteral("Film base: %1")
                                                          .arg(FSettings.Base ? QStringLiteral("picked")
                                                                              : QStringLiteral("from the rebates"))
                                                    : QStringLiteral("No rebate found: the base is estimated from the pictures."));
    // The slide note is prepended after the base note, so it ends up above it.
    if (FSettings.Kind == TFilmKind::Slide)
        notes.prepend(QStringLiteral("Slides are positives: they are not inverted."));
    lblNegativeStatus->setText(notes.join(QLatin1Char('\n')));
    // Redraws the large preview with the recomputed picture of the current row.
    ShowFrame(lstNegativeRoll->currentRow());
}

void TConvertNegativesDialog::ShowFrame(int Frame)
{
    // Rows out of range, including -1 from a cleared list, are ignored.
    if (Frame < 0 || Frame >= FPreview.Frames())
        return;
    // FUpdating stops the spin box's valueChanged handler from storing the value just read back as
    // a new exposure and refreshing again.
    FUpdating = true;
    // A scan with no stored exposure shows 0 EV.
    spFrameExposure->setValue(FSettings.ExposureEV.value(QFileInfo(FRoll.Scans[Frame]).fileName(), 0.0));
    FUpdating = false;
    // A frame that failed to decode shows its error text in place of a picture.
    imgNegativePreview->setPixmap(FPreview.Error(Frame).isEmpty() ? QPixmap::fromImage(FPreview.Picture(Frame)) : QPixmap());
    if (!FPreview.Error(Frame).isEmpty())
        imgNegativePreview->setText(FPreview.Error(Frame));
}

bool TConvertNegativesDialog::eventFilter(QObject *Watched, QEvent *Event)
{
    // Presses and releases on the preview are consumed only while a pick button is on; otherwise
    // the label handles them as usual.
    if (Watched == imgNegativePreview && (btnPickBase->isChecked() || btnPickNeutral->isChecked())) {
        if (Event->type() == QEvent::MouseButtonPress) {
            FDragStart = static_cast<QMouseEvent *>(Event)->position().toPoint();
            return true;
        }
        if (Event->type() == QEvent::MouseButtonRelease) {
            // The rectangle is normalized, so any drag direction works. For example, a press at
            // (200,150) and a release at (100,50) give the area from (100,50) to (200,150).
            PickArea(QRect(FDragStart, static_cast<QMouseEvent *>(Event)->position().toPoint()).normalized());
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TConvertNegativesDialog::PickArea(const QRect &OnPreview)
{
    const int frame = lstNegativeRoll->currentRow();
    if (frame < 0 || !FPreview.Error(frame).isEmpty())
        return;
    // The picture is centred in the label at its own size.
    const QImage &picture = FPreview.Picture(frame);
    // The offset of the centred picture in the label. For example, an 800×600 label with a 720×480
    // picture gives origin (40,60), so a press at (140,160) lands on picture point (100,100).
    const QPoint origin((imgNegativePreview->width() - picture.width()) / 2,
                        (imgNegativePreview->height() - picture.height()) / 2);
    const QRect onPicture = OnPreview.translated(-origin).intersected(picture.rect());
    // A drag under 2 picture pixels in either direction, or one that misses the picture so the
    // intersection is empty, is taken as a click and dropped.
    if (onPicture.width() < 2 || onPicture.height() < 2)
        return;
    // The area is scaled to scan pixels. With Scale 4, picture point (100,100) becomes (400,400)
    // in the scan.
    const int scale = FPreview.Scale(frame);
    const TNegativeArea area{QFileInfo(FRoll.Scans[frame]).fileName(),
                             QRect(onPicture.x() * scale, onPicture.y() * scale, onPicture.width() * scale,
                                   onPicture.height() * scale)};
    // A base pick replaces any earlier base and turns its button off. Grey picks add up, and their
    // button stays on for more.
    if (btnPickBase->isChecked()) {
        FSettings.Base = area;
        btnPickBase->setChecked(false);
    } else {
        FSettings.Neutrals << area;
    }
    RefreshPreview();
}

void TConvertNegativesDialog::Convert()
{
    // Finds positives that already exist in the output folder. Declining to replace them returns
    // before anything is saved or started.
    FFolder = PositivesFolder(FRoll, FSettings);
    const QStringList existing = ExistingPositives(FRoll, FSettings, FFolder);
    bool overwrite = false;
    if (!existing.isEmpty()) {
        // AskOverwrite, when set, answers in place of the message box.
        overwrite = AskOverwrite ? AskOverwrite(existing)
                                 : QMessageBox::question(this, windowTitle(),
                                                         QStringLiteral("%1 positives exist already in %2. Replace them?")
                                                             .arg(existing.size())
                                                             .arg(QDir::toNativeSeparators(FFolder))) == QMessageBox::Yes;
        if (!overwrite)
            return;
    }
    try {
        // The settings are saved before the worker starts; if the database fails, nothing is
        // converted.
        SaveNegativeSettings(FFilmDB, FRoll.FilmID, FSettings);
    } catch (const std::exception &e) {
        QMessageBox::critical(this, windowTitle(), UserErrorText(e));
        return;
    }
    // The choices are computed once on the UI thread and copied into the task, as are the scans,
    // options and folder.
    const TRollChoices choices = ChoicesFor(FRoll, FSettings);
    TOutputOptions options;
    options.Format = FSettings.Format;
    options.Space = FSettings.Space;
    options.Overwrite = overwrite;
    // The counters are reset before the task starts, because the task reads them from its first
    // step.
    FStop = false;
    FDone = 0;
    btnConvert->setEnabled(false);
    // FDone counts Step calls, shown against twice the scan count.
    pbConvert->setRange(0, int(FRoll.Scans.size()) * 2);
    lblNegativeStatus->setText(QStringLiteral("Converting..."));
    // FConverting is set before the task starts and cleared only at the end of Finished, so Cancel
    // only stops until the outcome is shown.
    FConverting = true;
    const QStringList scans = FRoll.Scans;
    const QString folder = FFolder;
    // The worker touches no database: the settings and the analysis are
    // written here, on the UI thread.
    FWatcher.setFuture(QtConcurrent::run([this, scans, choices, options, folder] {
        TConversionProgress progress;
        // The converter polls this to stop. FStop is atomic because reject and the destructor set
        // it on the UI thread.
        progress.Stop = [this] { return FStop.load(); };
        // Each step bumps the atomic counter and queues a bar update to the UI thread. A queued
        // call shows the latest FDone, not the count at the time it was queued.
        progress.Step = [this](int, int, const QString &) {
            ++FDone;
            QMetaObject::invokeMethod(this, [this] { pbConvert->setValue(FDone); }, Qt::QueuedConnection);
        };
        // An exception becomes an outcome with one failed frame holding its text. Finished then
        // reports it as a failure, and the roll is not switched.
        try {
            return TRollConverter(scans, choices, WorkerScanDecoder()).Convert(folder, options, progress);
        } catch (const std::exception &e) {
            TRollOutcome failed;
            TFrameOutcome note;
            note.Error = UserErrorText(e);
            failed.Frames.push_back(note);
            return failed;
        }
    }));
}

void TConvertNegativesDialog::Finished()
{
    // The guard clears FConverting on every return path, including the early one for a cancelled
    // run.
    const auto done = qScopeGuard([this] { FConverting = false; });
    FOutcome = FWatcher.result();
    btnConvert->setEnabled(true);
    pbConvert->setValue(0);
    // After a cancel, nothing is saved and the roll is not switched.
    if (FOutcome.Stopped) {
        lblNegativeStatus->setText(QStringLiteral("Cancelled: the positive in progress was not written."));
        return;
    }
    QStringList failures;
    for (const TFrameOutcome &f : FOutcome.Frames)
        if (!f.Error.isEmpty())
            failures << f.Error;
    QString text = QStringLiteral("%1 of %2 positives written to %3.")
                       .arg(FOutcome.Written())
                       .arg(FRoll.Scans.size())
                       .arg(QDir::toNativeSeparators(FFolder));
    // For example, 10 of 12 written with two errors gives the count line followed by the two error
    // texts.
    if (!failures.isEmpty())
        text += QLatin1Char('\n') + failures.join(QLatin1Char('\n'));
    try {
        // The analysis is saved only when at least one positive was written. The roll switches
        // only when the box is checked and no frame failed.
        if (FOutcome.Written() > 0)
            SaveRollAnalysis(FFilmDB, FRoll.FilmID, FOutcome.Analysis);
        if (chkUsePositives->isChecked() && failures.isEmpty()) {
            SwitchRollToPositives(FFilmDB, FRoll, FOutcome);
            text += QStringLiteral("\nThe roll's images are now its positives: \"Embed Data\" writes their frames' data.");
            if (OnRollSwitched)
                OnRollSwitched();
        }
    } catch (const std::exception &e) {
        // A database error is added to the status text instead of leaving this method.
        text += QLatin1Char('\n') + UserErrorText(e);
    }
    lblNegativeStatus->setText(text);
}

void TConvertNegativesDialog::reject()
{
    // Esc and the Cancel button come here.
    if (FConverting) {
        // Cancel stops the conversion; the dialog stays to say so.
        FStop = true;
        return;
    }
    QDialog::reject();
}

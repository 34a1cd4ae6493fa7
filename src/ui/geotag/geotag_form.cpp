/*
 * Builds the geotag dialog and reads its widgets back as options: the GPX file list, the camera
 * clock's zone, a clock correction in seconds and the replace flag. Every user change to these
 * emits InputChanged. Reset restores the defaults with the option widgets' signals blocked and
 * then shows the starting hint. Each list item shows its path with native separators and keeps the
 * path as given under Qt::UserRole, which is what Files() returns. Zone items carry a zone id as
 * their data, with an empty id for the computer's zone.
 */
#include "ui/geotag/geotag_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Whole-hour and half-hour offsets cover cameras set to a fixed offset.
QList<int> FixedOffsetsSec()
{
    QList<int> offsets;
    // Steps two quarters at a time from -48 to 56, giving 53 half-hour offsets from -12:00 to
    // +14:00. For example, quarter -48 gives -43200 s and quarter 2 gives 1800 s.
    for (int quarter = -12 * 4; quarter <= 14 * 4; quarter += 2)
        offsets << quarter * 15 * 60;
    return offsets;
}

} // namespace

TGeotagForm::TGeotagForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GeotagForm"));
    setWindowTitle(QStringLiteral("Geotag from GPX Log"));

    lbFilm = new QLabel(this);
    lbGpxFiles = new QListWidget(this);
    lbGpxFiles->setObjectName(QStringLiteral("lbGpxFiles"));
    lbGpxFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    bbAddFiles = new QPushButton(QStringLiteral("Add Files..."), this);
    bbRemoveFile = new QPushButton(QStringLiteral("Remove"), this);
    auto *fileButtons = new QVBoxLayout;
    fileButtons->addWidget(bbAddFiles);
    fileButtons->addWidget(bbRemoveFile);
    fileButtons->addStretch();
    auto *files = new QHBoxLayout;
    files->addWidget(lbGpxFiles, 1);
    files->addLayout(fileButtons);

    cbTimeZone = new QComboBox(this);
    cbTimeZone->setObjectName(QStringLiteral("cbTimeZone"));
    // Empty data marks this item; Zone() returns no zone for it.
    cbTimeZone->addItem(QStringLiteral("Computer's time zone (%1)")
                            .arg(QString::fromUtf8(QTimeZone::systemTimeZoneId())),
                        QByteArray());
    cbTimeZone->addItem(QStringLiteral("UTC"), QByteArray("UTC"));
    for (const int offset : FixedOffsetsSec()) {
        // Offset 0 is skipped because the UTC item already covers it. Each zone's id serves as
        // both the text and the data.
        if (offset != 0) {
            const QTimeZone zone(offset);
            cbTimeZone->addItem(QString::fromUtf8(zone.id()), zone.id());
        }
    }
    // Ids without a slash, such as "UTC" and the offset ids added above, are left out so they are
    // not listed twice.
    for (const QByteArray &id : QTimeZone::availableTimeZoneIds())
        if (id.contains('/'))
            cbTimeZone->addItem(QString::fromUtf8(id), id);

    sbClockCorrection = new QSpinBox(this);
    sbClockCorrection->setObjectName(QStringLiteral("sbClockCorrection"));
    // Up to seven days either way: ±604800 s.
    sbClockCorrection->setRange(-7 * 86400, 7 * 86400);
    sbClockCorrection->setSuffix(QStringLiteral(" s"));
    sbClockCorrection->setToolTip(QStringLiteral("Seconds added to the camera's times; positive when its clock was slow."));
    cbReplacePositions = new QCheckBox(QStringLiteral("Replace existing positions"), this);
    cbReplacePositions->setObjectName(QStringLiteral("cbReplacePositions"));

    auto *options = new QFormLayout;
    options->addRow(QStringLiteral("Camera clock's time zone:"), cbTimeZone);
    options->addRow(QStringLiteral("Clock correction:"), sbClockCorrection);
    options->addRow(QString(), cbReplacePositions);

    lbPreview = new QLabel(this);
    lbPreview->setObjectName(QStringLiteral("lbPreview"));
    lbPreview->setWordWrap(true);
    // Plain text, so preview text from the controller is never read as markup.
    lbPreview->setTextFormat(Qt::PlainText);

    bbButtons = new QDialogButtonBox(this);
    bbWritePositions = bbButtons->addButton(QStringLiteral("Write Positions"), QDialogButtonBox::AcceptRole);
    bbButtons->addButton(QDialogButtonBox::Cancel);
    connect(bbButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(bbButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbFilm);
    layout->addWidget(new QLabel(QStringLiteral("GPX files:"), this));
    layout->addLayout(files);
    layout->addLayout(options);
    layout->addWidget(lbPreview);
    layout->addWidget(bbButtons);
    resize(560, 420);

    connect(bbAddFiles, &QPushButton::clicked, this, &TGeotagForm::bbAddFilesClick);
    connect(bbRemoveFile, &QPushButton::clicked, this, [this] {
        // Deleting the items removes them from the list widget.
        qDeleteAll(lbGpxFiles->selectedItems());
        emit InputChanged();
    });
    connect(cbTimeZone, &QComboBox::currentIndexChanged, this, &TGeotagForm::InputChanged);
    connect(sbClockCorrection, &QSpinBox::valueChanged, this, &TGeotagForm::InputChanged);
    connect(cbReplacePositions, &QCheckBox::toggled, this, &TGeotagForm::InputChanged);
}

void TGeotagForm::Reset(const QString &FilmCaption)
{
    // The blockers stop the resets from emitting InputChanged and lift when Reset returns.
    const QSignalBlocker blockZone(cbTimeZone);
    const QSignalBlocker blockCorrection(sbClockCorrection);
    const QSignalBlocker blockReplace(cbReplacePositions);
    lbFilm->setText(FilmCaption);
    lbGpxFiles->clear();
    cbTimeZone->setCurrentIndex(0);
    sbClockCorrection->setValue(0);
    cbReplacePositions->setChecked(false);
    ShowPreview(QStringLiteral("Add the GPX files of the days the film was shot."), false);
}

QStringList TGeotagForm::Files() const
{
    QStringList paths;
    for (int i = 0; i < lbGpxFiles->count(); ++i)
        paths << lbGpxFiles->item(i)->data(Qt::UserRole).toString();
    return paths;
}

void TGeotagForm::AddFiles(const QStringList &Paths)
{
    const QStringList present = Files();
    for (const QString &path : Paths) {
        // A path already in the list is skipped. InputChanged is emitted even when nothing was
        // added.
        if (present.contains(path))
            continue;
        auto *item = new QListWidgetItem(QDir::toNativeSeparators(path), lbGpxFiles);
        item->setData(Qt::UserRole, path);
    }
    emit InputChanged();
}

std::optional<QTimeZone> TGeotagForm::Zone() const
{
    const QByteArray id = cbTimeZone->currentData().toByteArray();
    if (id.isEmpty())
        return std::nullopt;
    return QTimeZone(id);
}

bool TGeotagForm::SelectZone(const QByteArray &ZoneID)
{
    // Matches on item data. On no match the selection is unchanged; a changed index emits
    // InputChanged.
    const int index = cbTimeZone->findData(ZoneID);
    if (index < 0)
        return false;
    cbTimeZone->setCurrentIndex(index);
    return true;
}

qint64 TGeotagForm::ClockCorrectionSec() const
{
    return sbClockCorrection->value();
}

bool TGeotagForm::ReplacePositions() const
{
    return cbReplacePositions->isChecked();
}

void TGeotagForm::ShowPreview(const QString &Text, bool CanWrite)
{
    lbPreview->setText(Text);
    bbWritePositions->setEnabled(CanWrite);
}

void TGeotagForm::bbAddFilesClick()
{
    const QStringList paths = QFileDialog::getOpenFileNames(this, QStringLiteral("GPX Log"), QString(),
                                                            QStringLiteral("GPX files (*.gpx);;All files (*)"));
    // An empty list means the file dialog was cancelled.
    if (!paths.isEmpty())
        AddFiles(paths);
}

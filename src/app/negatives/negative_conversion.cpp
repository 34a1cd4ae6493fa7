/*
 * Reads which of a film's images can be converted from negatives, runs the roll conversion, and
 * can then point the film at the positives. ReadNegativeRoll builds a TNegativeRoll whose Scans
 * and FrameNumbers are parallel lists, and the other functions index into them. ChoicesFor turns
 * picked areas, given by file name, into scan indexes. ConvertNegativeRoll saves the settings and
 * then converts. SwitchRollToPositives moves the roll over only when every image has a positive.
 */
#include "app/negatives/negative_conversion.h"

#include "app/metadata/film_stocks.h"
#include "app/scans/image_roll_store.h"
#include "common/film_db_query.h"
#include "images/image_roll_files.h"

#include <QDir>
#include <QFileInfo>

namespace halvex {

using namespace negatives;

namespace {

// Only the file name is checked: raw, DNG or plain TIFF names count as convertible.
bool isConvertible(const QString &Path)
{
    const QString name = QFileInfo(Path).fileName();
    return IsRawFileName(name) || IsDngFileName(name) || IsPlainTiff(name);
}

// Any other type, including Cine, an empty text or a type the list does not know, is treated as
// colour negative.
TFilmKind kindOfFilmType(const QString &Type)
{
    if (Type == QLatin1String(kFilmTypeBlackAndWhite))
        return TFilmKind::BlackAndWhite;
    if (Type == QLatin1String(kFilmTypeColourSlide))
        return TFilmKind::Slide;
    return TFilmKind::Colour;
}

} // namespace

TNegativeRoll ReadNegativeRoll(const QSqlDatabase &DB, qint64 FilmID, const QString &Folder)
{
    QSqlQuery film = PrepareFilmQuery(DB, QStringLiteral("SELECT film_type FROM films WHERE id = :FILM_ID"));
    film.bindValue(QStringLiteral(":FILM_ID"), FilmID);
    ExecFilmQuery(film);
    if (!film.next())
        throw ENegativeConversion(QStringLiteral("There is no film %1 in the library.").arg(FilmID));
    TNegativeRoll roll;
    roll.FilmID = FilmID;
    roll.DefaultKind = kindOfFilmType(film.value(0).toString());

    const TImageRollStore store(DB);
    // With no Folder given, the stored pairing and stored folder are used. With a Folder, that
    // folder's image files are paired afresh against the film's frames and start frame.
    if (Folder.isEmpty()) {
        const TRollPairing pairing = store.StoredPairing(FilmID);
        roll.Folder = store.Read(FilmID).Folder;
        // RollImages counts every paired image, while Scans keeps only the convertible ones.
        // SwitchRollToPositives compares the two counts.
        roll.RollImages = int(pairing.Images.size());
        for (const TPairedImage &image : pairing.Images) {
            if (!isConvertible(image.ImageFilename))
                continue;
            roll.Scans << image.ImageFilename;
            // The image's position is worked out from its address within Images, because the range
            // loop gives no index.
            const TPairingFrame *frame = pairing.FrameOf(int(&image - pairing.Images.constData()));
            // 0 marks a scan that pairs with no frame. FrameNumbers gets one entry per kept scan,
            // so it stays aligned with Scans.
            roll.FrameNumbers << (frame ? frame->Number : 0);
        }
    } else {
        roll.Folder = Folder;
        const QStringList images = ListImageFiles(Folder);
        const TRollPairing pairing = PairRoll(images, store.PairingFrames(FilmID), store.Read(FilmID).StartFrame);
        roll.RollImages = int(pairing.Images.size());
        for (qsizetype i = 0; i < pairing.Images.size(); ++i) {
            if (!isConvertible(pairing.Images[i].ImageFilename))
                continue;
            roll.Scans << pairing.Images[i].ImageFilename;
            const TPairingFrame *frame = pairing.FrameOf(int(i));
            roll.FrameNumbers << (frame ? frame->Number : 0);
        }
    }
    // Throwing here guarantees that every returned roll has at least one scan. PositivesFolder
    // relies on that guarantee.
    if (roll.Scans.isEmpty())
        throw ENegativeConversion(roll.Folder.isEmpty()
                                      ? QStringLiteral("The film has no scans: load the roll's images first.")
                                      : QStringLiteral("%1 holds no raw, DNG or TIFF scans to convert.")
                                            .arg(QDir::toNativeSeparators(roll.Folder)));
    return roll;
}

int RollIndexOfFrame(const TNegativeRoll &Roll, int Number)
{
    // Numbers of zero or below give -1 without searching, so scans that pair with no frame can
    // never be found by number.
    return Number > 0 ? int(Roll.FrameNumbers.indexOf(Number)) : -1;
}

int RollIndexOfScan(const TNegativeRoll &Roll, const QString &Name)
{
    // Compares only the file name part, with letter case counting. The first scan with that name
    // wins.
    for (qsizetype i = 0; i < Roll.Scans.size(); ++i)
        if (QFileInfo(Roll.Scans[i]).fileName() == Name)
            return int(i);
    return -1;
}

QString PositivesFolder(const TNegativeRoll &Roll, const TNegativeRollSettings &Settings, const QString &OutFolder)
{
    if (!OutFolder.isEmpty())
        return OutFolder;
    // Without a roll folder, the positives go into a subfolder beside the first scan. This relies
    // on Scans not being empty.
    const QString scans = Roll.Folder.isEmpty() ? QFileInfo(Roll.Scans.front()).absolutePath() : Roll.Folder;
    return QDir(scans).filePath(Settings.FolderName);
}

QStringList ExistingPositives(const TNegativeRoll &Roll, const TNegativeRollSettings &Settings, const QString &Folder)
{
    QStringList existing;
    for (const QString &scan : Roll.Scans) {
        // Only the file name is checked for each scan, inside Folder. Names that already exist are
        // returned so the caller can decide about overwriting.
        const QString name = PositiveFileName(scan, Settings.Format);
        if (QFileInfo::exists(QDir(Folder).filePath(name)))
            existing << name;
    }
    return existing;
}

TRollChoices ChoicesFor(const TNegativeRoll &Roll, const TNegativeRollSettings &Settings)
{
    // A picked area names its scan by file name. That name becomes the scan's index in Scans, and
    // an unknown name throws.
    auto area = [&](const TNegativeArea &Area) {
        const int index = RollIndexOfScan(Roll, Area.Image);
        if (index < 0)
            throw ENegativeConversion(QStringLiteral("%1, where an area was picked, is not in the roll.").arg(Area.Image));
        return TFrameArea{index, Area.Rect};
    };
    TRollChoices choices;
    // A kind set in the settings wins. Otherwise the kind derived from the film's type is used.
    choices.Kind = Settings.Kind.value_or(Roll.DefaultKind);
    if (Settings.Base)
        choices.BaseArea = area(*Settings.Base);
    for (const TNegativeArea &a : Settings.Neutrals)
        choices.NeutralAreas.push_back(area(a));
    choices.AutoExposure = Settings.AutoExposure;
    for (const QString &scan : Roll.Scans)
        choices.ExposureEV.push_back(Settings.ExposureEV.value(QFileInfo(scan).fileName(), 0.0));
    return choices;
}

TRollOutcome ConvertNegativeRoll(const QSqlDatabase &DB, const TNegativeRoll &Roll, const TNegativeRollSettings &Settings,
                                 const QString &Folder, bool Overwrite, const TConversionProgress &Progress,
                                 TScanDecoder Decoder)
{
    // The settings are saved before converting, so they are kept even when the run is stopped or
    // fails.
    SaveNegativeSettings(DB, Roll.FilmID, Settings);
    TRollConverter converter(Roll.Scans, ChoicesFor(Roll, Settings), std::move(Decoder));
    TOutputOptions options;
    options.Format = Settings.Format;
    options.Space = Settings.Space;
    options.Overwrite = Overwrite;
    TRollOutcome outcome = converter.Convert(Folder, options, Progress);
    // The analysis is stored only for a run that went to the end.
    if (!outcome.Stopped)
        SaveRollAnalysis(DB, Roll.FilmID, outcome.Analysis);
    return outcome;
}

void SwitchRollToPositives(const QSqlDatabase &DB, const TNegativeRoll &Roll, const TRollOutcome &Outcome)
{
    TImageRollStore store(DB);
    QStringList positives;
    for (const TFrameOutcome &frame : Outcome.Frames)
        if (!frame.Positive.isEmpty())
            positives << frame.Positive;
    // With 36 paired images of which 34 are convertible, RollImages 36 differs from Scans 34, and
    // the message reads "34 of its 36 images". Any stop or any frame without a positive also keeps
    // the scans.
    if (Outcome.Stopped || positives.size() != Roll.Scans.size() || Roll.RollImages != Roll.Scans.size())
        throw ENegativeConversion(QStringLiteral("The roll keeps its scans: %1 of its %2 images have a positive.")
                                      .arg(positives.size())
                                      .arg(std::max<qsizetype>(Roll.RollImages, Roll.Scans.size())));
    // The film's folder becomes the folder of the first positive, and the image order follows the
    // outcome's frames. Marking the film for embedding again makes the new files get the metadata.
    store.SetFolder(Roll.FilmID, QFileInfo(positives.front()).absolutePath());
    store.StoreImageOrder(Roll.FilmID, JoinImageOrder(positives));
    store.RequireReEmbed(Roll.FilmID);
}

} // namespace halvex

#pragma once

#include "common/halvex_error.h"
#include "images/exif_metadata.h"
#include "images/scan_metadata.h"
#include "images/scan_write_session.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <utility>

// Raised when the embedder cannot be set up (the scan writer missing); the
// message is the text shown to the user.
HALVEX_DECLARE_ERROR(EEXIFEmbedder);

namespace halvex {

class TScanWriterClient;

// One tag a frames column feeds: the key and its value type.
struct TEXIFField {
    const char *Column;
    const char *FieldName;
    TScanValueType FieldType;
};

// What one image gets: the frame's row, its film's row (column name to
// value; a missing or null value counts as NULL), and the maker and body
// names of the driver of the film's camera type ("Nikon", "F100"); Make
// empty when no driver knows the type, Model empty when the driver's data
// names no camera (a light meter).
struct TEmbedSource {
    QVariantMap Frame;
    QVariantMap Film;
    QString Make;
    QString Model;
    // From the image (EmbedData reads them): its IPTC texts that are not
    // UTF-8, and whether its IPTC declares UTF-8 already.
    QList<TIptcTexts> Latin1Iptc;
    bool IptcDeclaredUtf8 = false;
};

// Writes one frame's shooting data and descriptive metadata into one image
// file as EXIF, IPTC and XMP tags. It composes one typed model of what the
// file gets (scan_metadata.h) and hands it to the scan writer process
// (scan_writer_client.h), which applies it with libexiv2 to a private work
// copy, proves the picture unchanged and renames the copy over the image.
// Whatever fails, the image stays as it was. Not thread-safe; one embedder
// per run.
class TEXIFEmbedder {
public:
    static constexpr char kMissingWriterMessage[] = "Cannot find a program component. Please reinstall program.";

    // Raises EEXIFEmbedder with kMissingWriterMessage when the scan writer is missing.
    TEXIFEmbedder();
    explicit TEXIFEmbedder(const QString &WriterPath);
    ~TEXIFEmbedder();

    // How long the scan writer may take for one image before it is stopped.
    void SetTimeLimitMsec(int Msec);
    // Asked while the scan writer works: true stops it (the image stays as it was).
    void SetStopCheck(std::function<bool()> Check);

    // The keywords to write, sorted without regard to case and without
    // duplicates (compared without case). The caller fills them for each
    // image before EmbedData, which adds the image's and the frame's own.
    void ClearKeywords();
    void AddKeyword(const QString &Keyword);
    void AddKeywords(const QStringList &Keywords);
    // A keyword list as typed: split at ";" when it holds more semicolons
    // than commas, otherwise at ",".
    void AddKeywords(const QString &Keywords);
    const QStringList &Keywords() const;
    // Whether the film stock's name is written as a keyword (default on).
    void SetStockKeyword(bool On) { FStockKeyword = On; }

    // The model for the image whose facts are given. Adds the frame's
    // keywords. The tags the standard requires are added where the image
    // lacks them.
    TScanMetadata Compose(const TEmbedSource &Source, const TExifFacts &Facts = {});
    // A raw file's sidecar has no EXIF or IPTC: the model's XMP, with what
    // only they carry in a scan in the XMP properties photo managers read.
    static TScanMetadata SidecarMetadata(const TScanMetadata &Scan);

    // Reads the image's facts and keywords, composes, and has the scan
    // writer write the image. False when anything fails, the image
    // untouched; LastErrorMessage() then says why, naming the image.
    bool EmbedData(const TEmbedSource &Source, const QString &Filename);
    // For a raw file, which is never written: the same XMP goes into its
    // sidecar (created, or updated keeping the properties of other
    // programs). False with LastErrorMessage() when anything fails.
    bool EmbedSidecar(const TEmbedSource &Source, const QString &RawFilename, const QString &SidecarFilename);
    QString LastErrorMessage() const { return FLastErrorMessage; }
    // Whether the last failure was the stop check's.
    bool LastWasStopped() const;
    // The scan writer's process id, 0 when none runs (for measuring it).
    qint64 WriterPid() const;
    // The model of the last composed image.
    const TScanMetadata &Metadata() const { return FModel; }

    // ---- Pieces, open for tests ---------------------------------------------
    // "50" -> "50/1" for the type Rational; other types unchanged.
    static QString FixRationalValue(TScanValueType Type, const QString &Value);
    // Degrees as "d/1 m/1 s/10"; false when |Value| > 180.
    static bool DegreesToGPSRational(double Value, QString &Text);
    // Reference and text; false when out of range (90 and 180 degrees).
    static bool LatitudeToGPS(double Value, QString &Ref, QString &Text);
    static bool LongitudeToGPS(double Value, QString &Ref, QString &Text);
    // Make and Model: the driver's names (none when it names no body), else
    // the camera name split at its first blank ("Nikon F100" -> "Nikon", "F100").
    static std::pair<QString, QString> SplitMakeModel(const QString &CameraName, const QString &Make,
                                                      const QString &Model);
    // Which tags each frames column feeds, in order.
    static QList<TEXIFField> FieldMappings();

private:
    bool Fail(const QString &Message);
    void Set(const QString &Key, TScanValueType Type, const QString &Value);

    std::unique_ptr<TScanWriterClient> FWriter;
    QStringList FKeywordList;      // in the order added
    QSet<QString> FKeywordFolded;  // case-folded, for duplicates
    mutable QStringList FKeywords; // sorted on demand
    mutable bool FKeywordsSorted = true;
    TScanMetadata FModel;
    bool FStockKeyword = true;
    QString FLastErrorMessage;
};

} // namespace halvex

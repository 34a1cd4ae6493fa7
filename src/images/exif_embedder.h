#pragma once

#include "common/halvex_error.h"
#include "images/exif_metadata.h"
#include "images/scan_memory_write.h"
#include "images/written_scan_check.h"
#include "images/xmp_sidecar.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <utility>

// Raised when the embedder cannot be set up (exiv2 missing); the message is
// the text shown to the user.
HALVEX_DECLARE_ERROR(EEXIFEmbedder);

namespace halvex {

// One tag a frames column feeds: the exiv2 key and its value type.
struct TEXIFField {
    const char *Column;
    const char *FieldName;
    const char *FieldType;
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
    // From the image (ReadImageKeywords): its IPTC texts that are not
    // UTF-8, and whether its IPTC declares UTF-8 already.
    QList<TIptcTexts> Latin1Iptc;
    bool IptcDeclaredUtf8 = false;
};

// Writes one frame's shooting data and descriptive metadata into one image
// file as EXIF, IPTC and XMP tags. It never edits the file itself: it writes
// an exiv2 command file and runs the exiv2 program, one process per image, on
// a hidden copy beside the image; the copy replaces the image in one rename
// once it is checked (scan_files.h, written_scan_check.h). A TIFF gets the
// same edits through libexiv2 instead (scan_memory_write.h): read once,
// written once into the new file, where the program would need a copy to
// rewrite. Whatever fails, the image stays as it was. Not thread-safe; one
// embedder per run.
class TEXIFEmbedder {
public:
    // Environment variable naming the exiv2 program to use instead of the
    // usual one.
    static constexpr char kExiv2Variable[] = "HALVEX_EXIV2";
    static constexpr char kMissingExiv2Message[] = "Cannot find a program component. Please reinstall program.";
    static constexpr int kDefaultTimeLimitMsec = 60000;

    // The exiv2 program: HALVEX_EXIV2 when set, otherwise "exiv2" on the
    // search path (Utilities/exiv2/exiv2.exe beside the program on Windows).
    // Empty when there is no such file.
    static QString LocateExiv2();

    // Raises EEXIFEmbedder with kMissingExiv2Message when exiv2 is missing.
    TEXIFEmbedder();
    explicit TEXIFEmbedder(const QString &Exiv2Path);

    QString Exiv2Path() const { return FExiv2Path; }
    // How long exiv2 may take for one image before it is stopped.
    void SetTimeLimitMsec(int Msec) { FTimeLimitMsec = Msec; }

    // The keywords to write, kept sorted without regard to case and without
    // duplicates (compared without case). The caller fills them for each
    // image before EmbedData, which adds the frame's own.
    void ClearKeywords() { FKeywords.clear(); }
    void AddKeyword(const QString &Keyword);
    void AddKeywords(const QStringList &Keywords);
    // A keyword list as typed: split at ";" when it holds more semicolons
    // than commas, otherwise at ",".
    void AddKeywords(const QString &Keywords);
    const QStringList &Keywords() const { return FKeywords; }
    // Whether the film stock's name is written as a keyword (default on).
    void SetStockKeyword(bool On) { FStockKeyword = On; }

    // The command file for the image, one command per line (LF; CR LF on
    // Windows). Adds the frame's keywords. The tags the standard requires are
    // added where the image (as EmbedData read it) lacks them.
    QString ComposeCommands(const TEmbedSource &Source);

    // Composes the command file, runs exiv2 on a copy of the image (a TIFF:
    // libexiv2 writes the new file), checks the new file and puts it in the
    // image's place with the image's permissions and times. False when anything fails, the image untouched;
    // LastErrorMessage() then says why (exiv2's own error output where it
    // gave one).
    bool EmbedData(const TEmbedSource &Source, const QString &Filename);
    QString LastErrorMessage() const { return FLastErrorMessage; }

    // For a raw file, which is never written: the same XMP goes into its
    // sidecar (created, or updated keeping the properties of other
    // programs), with the film camera, lens and location in XMP properties
    // since the sidecar has no EXIF or IPTC. False with LastErrorMessage()
    // when anything fails, the sidecar then as it was.
    bool EmbedSidecar(const TEmbedSource &Source, const QString &RawFilename, const QString &SidecarFilename);
    // The sidecar's edits of the last composed command file.
    QList<TMetadataEdit> SidecarEdits() const;
    // exiv2's error output of the last run, also after a success (warnings);
    // empty for a TIFF.
    QString LastExiv2Output() const { return FLastExiv2Output; }

    // ---- Pieces, open for tests ---------------------------------------------
    // A value as exiv2 reads it back unchanged from a command file.
    static QString EscapeValue(const QString &Value);
    // The value part of a command for the type ("LangAlt" gets its language).
    static QString CommandValue(const QString &Type, const QString &Value);
    // What the last composed command file sets, to be found in the result.
    const QList<TExpectedTag> &ExpectedTags() const { return FExpected; }
    // The last composed command file as edits (for libexiv2).
    const QList<TMetadataEdit> &Edits() const { return FEdits; }
    // "50" -> "50/1" for the type "Rational"; other types unchanged.
    static QString FixRationalValue(const QString &Type, const QString &Value);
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
    void AddCommand(const QString &Command, const QString &Key, const QString &Type, const QString &Value);
    bool Fail(const QString &Message);
    void AddSetCommand(const QString &Key, const QString &Type, const QString &Value);
    void AddAddCommand(const QString &Key, const QString &Type, const QString &Value);
    void AddDelCommand(const QString &Key);
    void NoteIptc(const QString &Key);
    bool RunExiv2(const QString &CommandFile, const QString &ImageFile);

    QString FExiv2Path;
    QString FNewLine;
    QString FCommands;
    QStringList FKeywords;
    bool FIptcWritten = false;
    QList<TExpectedTag> FExpected;
    QList<TMetadataEdit> FEdits;
    QSet<QString> FWrittenKeys;
    bool FStockKeyword = true;
    TExifFacts FImageFacts; // of the image being written
    int FTimeLimitMsec = kDefaultTimeLimitMsec;
    QString FLastErrorMessage;
    QString FLastExiv2Output;
};

} // namespace halvex

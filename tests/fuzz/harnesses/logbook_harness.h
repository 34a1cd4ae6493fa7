#pragma once

// What the logbook harnesses share: parse the input with one format's
// parser, store every roll it read, then check the library.

#include "fuzz_support.h"

#include "cameras/drivers/logged/camera_logged.h"
#include "cameras/drivers/logged/logbook_formats.h"
#include "cameras/drivers/logged/logged_values.h"

#include <cstdio>
#include <cstdlib>

namespace halvex::fuzz {

inline void FuzzLogbook(QList<halvex::logbook::TParsedRoll> (*Parse)(const QByteArray &), const uint8_t *Data,
                        size_t Size)
{
    InitOnce();
    ResetLibrary();
    const QByteArray bytes(reinterpret_cast<const char *>(Data), qsizetype(Size));
    halvex::logbook::DetectFormat(bytes);
    QList<halvex::logbook::TParsedRoll> rolls;
    try {
        rolls = Parse(bytes);
    } catch (const ELogbookError &) {
        return; // the file as a whole is refused: the user's message
    }
    TCamera_Logged camera;
    camera.SetFilmDB(Library());
    for (const halvex::logbook::TParsedRoll &parsed : rolls) {
        if (!parsed.Error.isEmpty())
            continue;
        try {
            camera.StoreRoll(parsed.Roll);
        } catch (const ELoggedValue &e) {
            // The parser checked every value as it would be stored.
            std::fprintf(stderr, "a roll the parser accepted cannot be stored: %s\n", e.what());
            std::abort();
        }
    }
    CheckLibrary();
    ShowStoredFrames(camera);
}

} // namespace halvex::fuzz

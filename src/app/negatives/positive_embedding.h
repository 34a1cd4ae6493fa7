#pragma once

#include "app/embedding/embed_run.h"

#include <QSqlDatabase>
#include <QString>

class TCameraClassList;
class TUserPrompts;

namespace halvex {

// Writes each positive of a film's switched roll its frame's data through
// the embedding run (no backup: the files are ours and new). The one place
// where the conversion reaches the scan writer. Returns the run's result;
// questions go to Prompts.
TEmbedRunResult EmbedFrameDataIntoPositives(const QSqlDatabase &DB, const TCameraClassList &Classes,
                                            TUserPrompts &Prompts, qint64 FilmID);

// The digitising camera as the film's scanner, where the film names none.
void NoteDigitisingCamera(const QSqlDatabase &DB, qint64 FilmID, const QString &Make, const QString &Model);

} // namespace halvex

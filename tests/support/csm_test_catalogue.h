/*
 * Copies csm.db from the test program folder into a temporary folder, then runs ExtraSQL on the
 * copy through a connection of its own and collects the error text of any statement that fails.
 * Only after that connection is closed and removed does it open TCSMCatalogue on the copy, which
 * the test then reaches through Catalogue().
 */
#pragma once

// The shipped custom-settings catalogue copied into a temporary folder, with
// test-only rows added, opened as the setup window opens it.

#include "csm/csm_catalogue.h"
#include "support/test_env.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <memory>

class TTestCSMCatalogue {
public:
    explicit TTestCSMCatalogue(const QStringList &ExtraSQL = {})
    {
        FPath = FDir.path() + QStringLiteral("/csm.db");
        QFile::copy(testBinDir() + QStringLiteral("/Database/csm.db"), FPath);
        // QFile::copy carries over the source's permissions; owner read and write lets the extra
        // statements change the copy.
        QFile::setPermissions(FPath, QFile::ReadOwner | QFile::WriteOwner);
        {
            const QString name = QStringLiteral("csm_test_catalogue_writer");
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(FPath);
            if (db.open()) {
                for (const QString &sql : ExtraSQL) {
                    QSqlQuery q(db);
                    if (!q.exec(sql))
                        FError += q.lastError().text() + QLatin1Char('\n');
                }
            } else {
                FError = db.lastError().text();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("csm_test_catalogue_writer"));
        FCatalogue = std::make_unique<TCSMCatalogue>(FPath);
    }

    // Empty when every extra statement ran.
    QString Error() const { return FError; }
    TCSMCatalogue &Catalogue() const { return *FCatalogue; }
    QString Path() const { return FPath; }

private:
    // Declared first, so the folder is removed only after FCatalogue has been destroyed.
    QTemporaryDir FDir;
    QString FPath;
    QString FError;
    std::unique_ptr<TCSMCatalogue> FCatalogue;
};

#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh per-user folder for one test: HALVEX_DATA_DIR points into a
// temporary directory that is removed when the object goes away.
class TestDataDir {
public:
    TestDataDir();
    ~TestDataDir();
    QString path() const { return FDir.path() + QStringLiteral("/data"); }
    QString root() const { return FDir.path(); }

private:
    QTemporaryDir FDir;
    QByteArray FPrevious;
};

// Folder of the built executables and the read-only resources.
QString testBinDir();

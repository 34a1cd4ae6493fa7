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

// Sets or clears (a null value) an environment variable for one scope.
class TEnvGuard {
public:
    TEnvGuard(const char *Name, const QByteArray &Value)
        : FName(Name), FOld(qgetenv(Name)), FHad(qEnvironmentVariableIsSet(Name))
    {
        if (Value.isNull())
            qunsetenv(Name);
        else
            qputenv(Name, Value);
    }
    ~TEnvGuard()
    {
        if (FHad)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }
    TEnvGuard(const TEnvGuard &) = delete;
    TEnvGuard &operator=(const TEnvGuard &) = delete;

private:
    const char *FName;
    QByteArray FOld;
    bool FHad;
};

// Folder of the built executables and the read-only resources.
QString testBinDir();

/*
 * Checks where the app finds its folders: the per-user data folder follows the one a TestDataDir
 * sets up, and resources come from the executable's own folder when it has a Database folder, else
 * from share/halvex under the common prefix, and from the executable's folder when neither has
 * one.
 */
#include "common/app_paths.h"
#include "support/test_env.h"

#include <QtTest>

class TestAppPaths : public QObject {
    Q_OBJECT
private slots:
    void dataDirFollowsEnvironment()
    {
        TestDataDir dir;
        QCOMPARE(halvex::userDataDir(), QDir::cleanPath(dir.path()));
    }
    void resourcesBesideExecutable()
    {
        // The test build's resource folder must carry the template database.
        QVERIFY(QFile::exists(halvex::resourceDir() + QStringLiteral("/Database/filmdata_template.db")));
    }
    // Beside the executable wins; an installed tree has them under share/halvex.
    void resourcesOfAnInstalledTree()
    {
        QTemporaryDir prefix;
        const QString bin = prefix.path() + QStringLiteral("/bin");
        const QString shared = prefix.path() + QStringLiteral("/share/halvex");
        QVERIFY(QDir().mkpath(bin));
        QCOMPARE(halvex::resourceDirFor(bin), bin); // nothing anywhere: beside it
        QVERIFY(QDir().mkpath(shared + QStringLiteral("/Database")));
        QCOMPARE(halvex::resourceDirFor(bin), QDir::cleanPath(shared));
        QVERIFY(QDir().mkpath(bin + QStringLiteral("/Database")));
        QCOMPARE(halvex::resourceDirFor(bin), bin);
    }
};

QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_app_paths.moc"

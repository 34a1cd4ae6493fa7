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
        QVERIFY(QFile::exists(halvex::resourceDir() + QStringLiteral("/Database/filmdata_template.db")));
    }
};

QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_app_paths.moc"

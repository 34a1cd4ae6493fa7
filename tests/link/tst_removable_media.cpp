/*
 * Tests decide which mounted volumes count as removable card readers. RemovableRootsFromMounts is
 * fed a mount-table text and a temporary block folder laid out like sysfs, with an optional user
 * name. FindRemovableRoots is steered by the kRemovableRootsVariable environment variable, and
 * cleanup unsets it after each test so one test's list cannot leak into the next.
 */
#include "link/removable_media.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Which mounted volumes count as removable card readers.
class TestRemovableMedia : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { qunsetenv(halvex::kRemovableRootsVariable); }
    void linuxMountsAndSysfs();
    void variableReplacesTheSystemList();
};

namespace {

// Creates the parent folders first, then writes the value with a trailing newline; returns false
// if the file cannot be opened or nothing was written.
bool writeAttribute(const QString &path, const QByteArray &value)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(value + '\n') > 0;
}

} // namespace

void TestRemovableMedia::linuxMountsAndSysfs()
{
    // A sysfs block folder in small: partitions are links into their disk's
    // folder, as the kernel lays them out.
    QTemporaryDir dir;
    const QString sys = dir.filePath(QStringLiteral("block"));
    QVERIFY(writeAttribute(sys + "/sda/removable", "0"));
    QVERIFY(writeAttribute(sys + "/sda/sda1/partition", "1"));
    QVERIFY(writeAttribute(sys + "/sda/sda1/size", "5000"));
    QVERIFY(writeAttribute(sys + "/sdb/removable", "1"));
    QVERIFY(writeAttribute(sys + "/sdb/sdb1/partition", "1"));
    QVERIFY(writeAttribute(sys + "/sdb/sdb1/size", "64000"));
    QVERIFY(writeAttribute(sys + "/sdc/removable", "1"));
    QVERIFY(writeAttribute(sys + "/sdc/size", "0")); // reader without a card
    QVERIFY(writeAttribute(sys + "/sdf/removable", "1"));
    QVERIFY(writeAttribute(sys + "/sdf/size", "32000")); // card without partitions
    QVERIFY(QFile::link(sys + "/sda/sda1", sys + "/sda1"));
    QVERIFY(QFile::link(sys + "/sdb/sdb1", sys + "/sdb1"));

    const QString mounts = QStringLiteral(
        "/dev/sda1 / ext4 rw,relatime 0 0\n"
        "tmpfs /tmp tmpfs rw 0 0\n"
        "/dev/sdb1 /mnt/card\\040reader vfat rw 0 0\n"
        "/dev/sdc /mnt/empty vfat rw 0 0\n"
        "/dev/sdf /mnt/whole vfat rw 0 0\n"
        "/dev/mmcblk0p1 /media/alice/CARD vfat rw 0 0\n"
        "/dev/mmcblk1p1 /run/media/alice/NIKON vfat rw 0 0\n"
        "/dev/sdd1 /media/bob/STICK vfat rw 0 0\n"
        "/dev/sde1 /media/alice ext4 rw 0 0\n"
        "/dev/sdb1 /mnt/card\\040reader vfat rw 0 0\n"
        "garbage\n");
    // Result is in mount-table order. Left out: sda1 on a non-removable disk, tmpfs, sdc whose
    // size is 0, bob's media folder, the bare /media/alice, and the garbage line. The \040 escape
    // decodes to a space and the repeated sdb1 line appears once.
    QCOMPARE(halvex::RemovableRootsFromMounts(mounts, sys, QStringLiteral("alice")),
             (QStringList{"/mnt/card reader", "/mnt/whole", "/media/alice/CARD", "/run/media/alice/NIKON"}));
    // Without a user name only the block devices count.
    QCOMPARE(halvex::RemovableRootsFromMounts(mounts, sys, QString()),
             (QStringList{"/mnt/card reader", "/mnt/whole"}));
}

void TestRemovableMedia::variableReplacesTheSystemList()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a"));
    const QString b = dir.filePath(QStringLiteral("b"));
    QVERIFY(QDir().mkpath(a) && QDir().mkpath(b));
    const QString sep(QDir::listSeparator());
    // The list holds a real folder, a missing one, an empty entry and a repeat of the first; only
    // existing folders come back, once each, cleaned and in first-seen order.
    qputenv(halvex::kRemovableRootsVariable,
            (a + sep + dir.filePath(QStringLiteral("missing")) + sep + sep + b + sep + a).toLocal8Bit());
    QCOMPARE(halvex::FindRemovableRoots(), (QStringList{QDir::cleanPath(a), QDir::cleanPath(b)}));

    // A set but empty variable still replaces the system list, giving no roots at all.
    qputenv(halvex::kRemovableRootsVariable, QByteArray());
    QVERIFY(halvex::FindRemovableRoots().isEmpty());
}

QTEST_GUILESS_MAIN(TestRemovableMedia)
#include "tst_removable_media.moc"

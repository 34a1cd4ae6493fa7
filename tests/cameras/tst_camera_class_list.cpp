/*
 * Tests the camera class registry: looking up a class descriptor by its tag, reading a
 * descriptor's static capability functions, and the entries of the full built-in registry. Three
 * local probe cameras (tags "N9s", "N9" and "Ä1") form a small list that checks case folding and
 * whole-tag matching. The default-constructed TCameraClassList is the full registry. Those tests
 * walk it, look each tag back up in lower case, call Create(nullptr) and check that the camera's
 * CameraClass() is the same descriptor object.
 */
#include "cameras/camera_class_list.h"
#include "cameras/test_cameras.h"

#include <QtTest>

namespace {

// Two tags that differ only after the common prefix, like "N90s" and "N90".
template <int N>
class TCamera_Tag : public TCamera_Probe<N> {
public:
    using TCamera_Probe<N>::TCamera_Probe;
    // N picks the tag: 1 gives "N9s" and any other value gives "N9", so two instances share the
    // prefix "N9" and a prefix match would find the wrong one.
    static QString GetCameraTypeTag() { return N == 1 ? QStringLiteral("N9s") : QStringLiteral("N9"); }
    // These statics replace the base ones for this type, and the descriptor from CameraClassOf is
    // expected to report them (checked in descriptorReadsStaticFunctions).
    static bool SupportsFileImport() { return true; }
    static bool ShownInCameraSetup() { return false; }
    // Returning the descriptor of the exact derived type lets a created camera be compared by
    // address with the registered descriptor.
    const TCameraClass &CameraClass() const override { return CameraClassOf<TCamera_Tag<N>>(); }
};

// A tag with a non-ASCII letter: only ASCII letters fold.
class TCamera_Umlaut : public TCamera_Probe<9> {
public:
    using TCamera_Probe<9>::TCamera_Probe;
    // The first letter is outside ASCII, so the lower-case "ä1" must not find it while "Ä1" does.
    static QString GetCameraTypeTag() { return QStringLiteral("Ä1"); }
    const TCameraClass &CameraClass() const override { return CameraClassOf<TCamera_Umlaut>(); }
};

} // namespace

class TestCameraClassList : public QObject {
    Q_OBJECT
private slots:
    void getClassByTag_data();
    void getClassByTag();
    void descriptorReadsStaticFunctions();
    void registryEntriesAreUniqueAndCreatable();
    void registryFindsDriversByTag_data();
    void registryFindsDriversByTag();
};

// An empty "found" column means the lookup must fail.
void TestCameraClassList::getClassByTag_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("found");
    QTest::newRow("exact") << "N9s" << "N9s";
    QTest::newRow("mixed case") << "n9S" << "N9s";
    // "N9s" is listed first, so this row fails if the lookup accepts a stored tag that merely
    // begins with the query.
    QTest::newRow("shorter tag is its own class") << "N9" << "N9";
    QTest::newRow("lower case shorter") << "n9" << "N9";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("unknown") << "N9x" << "";
    QTest::newRow("prefix only") << "N" << "";
    QTest::newRow("non-ASCII letters do not fold") << "ä1" << "";
    QTest::newRow("non-ASCII exact") << "Ä1" << "Ä1";
}

void TestCameraClassList::getClassByTag()
{
    QFETCH(QString, tag);
    QFETCH(QString, found);
    const TCameraClassList list({&CameraClassOf<TCamera_Tag<1>>(), &CameraClassOf<TCamera_Tag<2>>(),
                                 &CameraClassOf<TCamera_Umlaut>()});
    // The output is preset to a non-null sentinel that is never dereferenced, so the failure
    // branch proves GetClassByTag writes nullptr on a miss instead of leaving the output
    // untouched.
    const TCameraClass *cls = reinterpret_cast<const TCameraClass *>(1);
    const bool ok = list.GetClassByTag(tag, cls);
    // Success must match exactly the rows that expect a class.
    QCOMPARE(ok, !found.isEmpty());
    if (ok)
        QCOMPARE(cls->GetCameraTypeTag(), found);
    else
        QVERIFY(cls == nullptr);
}

void TestCameraClassList::descriptorReadsStaticFunctions()
{
    const TCameraClass &hidden = CameraClassOf<TCamera_Tag<1>>();
    QVERIFY(hidden.SupportsFileImport());
    QVERIFY(!hidden.ShownInCameraSetup());
    QVERIFY(hidden.SupportsDirectFilmDownload()); // base default
    // TCamera_Tag declares no full name, so it comes from TCamera_Probe<1>.
    QCOMPARE(hidden.GetCameraFullName(), QStringLiteral("Probe Camera 1"));

    const TCameraClass &plain = CameraClassOf<TCamera_Test>();
    QVERIFY(!plain.SupportsCSM());
    QVERIFY(!plain.SupportsFileImport());
    QVERIFY(plain.SupportsFilmDeletion());
    QVERIFY(plain.ShownInCameraSetup());
    QString path = QStringLiteral("x/card");
    // The path is passed by reference and rewritten: "x/card" becomes "x/card/DCIM".
    QVERIFY(plain.CheckPathToFilmStorage(path));
    QCOMPARE(path, QStringLiteral("x/card/DCIM"));
    QString file = QStringLiteral("a.txt");
    QVERIFY(!plain.IsFilmDataFile(file));

    // Create(nullptr) must still give an instance whose CameraClass() is the same descriptor
    // object, not a copy.
    std::unique_ptr<TCameraBase> camera = plain.Create(nullptr);
    QCOMPARE(&camera->CameraClass(), &plain);
}

void TestCameraClassList::registryEntriesAreUniqueAndCreatable()
{
    const TCameraClassList registry;
    QStringList tags;
    for (const TCameraClass *cls : registry) {
        const QString tag = cls->GetCameraTypeTag();
        // Uniqueness is checked without case because lookup folds case, so two tags differing only
        // in case would be ambiguous.
        QVERIFY2(!tags.contains(tag, Qt::CaseInsensitive), qPrintable(tag));
        tags << tag;
        const TCameraClass *back = nullptr;
        // Looking up the lowered tag exercises case folding and must return the very same pointer.
        QVERIFY(registry.GetClassByTag(tag.toLower(), back));
        QCOMPARE(back, cls);
        std::unique_ptr<TCameraBase> camera = cls->Create(nullptr);
        QCOMPARE(&camera->CameraClass(), cls);
    }
    // The fixed order of the known drivers, whichever are built.
    const QStringList order{"M7D", "M9D", "1V", "F6", "F100", "F5", "N90s", "N90", "LUMU", "LOGGED"};
    // indexOf gives -1 for a tag missing from the order list, and since last starts at -1 and only
    // rises, any such tag fails; for tags "M9D" then "F6" the positions are 1 and 4, which passes.
    int last = -1;
    for (const QString &tag : tags) {
        const int position = int(order.indexOf(tag));
        QVERIFY2(position > last, qPrintable(tag));
        last = position;
    }
}

void TestCameraClassList::registryFindsDriversByTag_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("fullName");
    QTest::newRow("n90S") << "n90S" << "Nikon N90s";
    QTest::newRow("N90") << "N90" << "Nikon N90";
    QTest::newRow("lumu") << "lumu" << "Lumu Data";
    QTest::newRow("logged") << "Logged" << "Logged Roll";
}

void TestCameraClassList::registryFindsDriversByTag()
{
    QFETCH(QString, tag);
    QFETCH(QString, fullName);
    const TCameraClassList registry;
    // Checking registration first gives a clear message when a driver is not built, rather than a
    // bare failed lookup.
    bool present = false;
    for (const TCameraClass *cls : registry)
        present = present || cls->GetCameraFullName() == fullName;
    QVERIFY2(present, qPrintable(fullName + QStringLiteral(" is not registered")));
    const TCameraClass *cls = nullptr;
    QVERIFY(registry.GetClassByTag(tag, cls));
    QCOMPARE(cls->GetCameraFullName(), fullName);
}

QTEST_GUILESS_MAIN(TestCameraClassList)
#include "tst_camera_class_list.moc"

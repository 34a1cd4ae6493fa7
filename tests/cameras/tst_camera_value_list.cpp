/*
 * Tests TCameraValueList, a table that maps OEM codes to a value with display, integer, double and
 * EXIF forms. Rows go in through AddValue and are ordered by Sort. ValueByOEM then returns a
 * listed row or, for any other code, calls the virtual InterpolateValue with the index where that
 * code would be inserted. Local subclasses record that index, throw after partly filling the
 * value, count calls on an empty table or override DisplayValue.
 */
#include "cameras/camera_value_list.h"

#include <QtTest>

namespace {

// Rows added out of order; codes above 0x7FFFFFFF check the unsigned sort.
class TList_Plain : public TCameraValueList {
public:
    TList_Plain()
    {
        // The arguments land in OEMValue, AsString, AsInteger, AsDouble and EXIFString, as the
        // checks below read them back.
        AddValue(0x30, QStringLiteral("1/250"), 0, 0.004, QStringLiteral("1/250"));
        // As a signed number this code would be negative and sort first; the sort check expects it
        // last.
        AddValue(0xFFFFFFF0u, QStringLiteral("High"), 0, 0, QString());
        AddValue(0x10, QStringLiteral("1s"), 0, 1.0, QStringLiteral("1/1"));
        // The double is passed as 0, so AddValue fills AsDouble from the integer 3, giving 3.0.
        AddValue(0x20, QStringLiteral("ISO 3"), 3, 0, QStringLiteral("3"));
        AddValue(0x28, QStringLiteral("none"), 0, 0, QString());
        // After sorting, the codes run 0x10, 0x20, 0x28, 0x30, 0xFFFFFFF0; the insertion indexes
        // expected below depend on this order.
        Sort();
    }
};

// Interpolates by recording where the code would go.
class TList_Interpolating : public TList_Plain {
public:
    // Mutable because InterpolateValue is const.
    mutable QList<int> Indexes;

protected:
    void InterpolateValue(uint32_t OEMValue, int Index, TOEMCameraValue &Value) const override
    {
        Indexes << Index;
        Value.OEMValue = OEMValue;
        // The arg gives the code in decimal, for example 0x24 becomes "~36".
        Value.AsString = QStringLiteral("~%1").arg(OEMValue);
    }
};

// Fills part of the value, then fails: the lookup returns the part.
class TList_Failing : public TList_Plain {
protected:
    void InterpolateValue(uint32_t OEMValue, int, TOEMCameraValue &Value) const override
    {
        // ValueByOEM is expected to catch the exception and return this partial value, so
        // AsInteger reads 7 and AsString stays empty.
        Value.AsInteger = 7;
        throw std::runtime_error("no such value");
    }
};

class TList_Empty : public TCameraValueList {
public:
    mutable int Calls = 0;
    // Starts at -2 so that a recorded 0 shows the hook really ran.
    mutable int LastIndex = -2;

protected:
    void InterpolateValue(uint32_t, int Index, TOEMCameraValue &) const override
    {
        ++Calls;
        LastIndex = Index;
    }
};

class TList_Display : public TList_Plain {
public:
    QString DisplayValue(const TOEMCameraValue &Value) const override { return QStringLiteral("F/") + Value.AsString; }
};

} // namespace

class TestCameraValueList : public QObject {
    Q_OBJECT
private slots:
    void addValueFillsDoubleFromInteger();
    void listedCodesAreFoundAfterSort();
    void unknownCodeWithoutInterpolationIsEmpty();
    void interpolationGetsInsertionIndex_data();
    void interpolationGetsInsertionIndex();
    void interpolationErrorIsSwallowed();
    void emptyTableInterpolatesAtZero();
    void displayValue();
};

void TestCameraValueList::addValueFillsDoubleFromInteger()
{
    TList_Plain list;
    QCOMPARE(list.ValueByOEM(0x20).AsDouble, 3.0);
    QCOMPARE(list.ValueByOEM(0x28).AsDouble, 0.0);
    QCOMPARE(list.ValueByOEM(0x30).AsDouble, 0.004);
}

void TestCameraValueList::listedCodesAreFoundAfterSort()
{
    TList_Plain list;
    QCOMPARE(list.Count(), 5);
    // Strictly rising order also proves there are no duplicate codes.
    for (int i = 1; i < list.Count(); ++i)
        QVERIFY(list.At(i - 1).OEMValue < list.At(i).OEMValue);
    const TOEMCameraValue v = list.ValueByOEM(0x30);
    QCOMPARE(v.OEMValue, 0x30u);
    QCOMPARE(v.AsString, QStringLiteral("1/250"));
    QCOMPARE(v.EXIFString, QStringLiteral("1/250"));
    QCOMPARE(list.ValueByOEM(0xFFFFFFF0u).AsString, QStringLiteral("High"));
    QCOMPARE(list.ValueByOEM(0x10).AsString, QStringLiteral("1s"));
}

void TestCameraValueList::unknownCodeWithoutInterpolationIsEmpty()
{
    TList_Plain list;
    // None of these codes is listed, and the base class does no interpolation, so every field
    // stays zero or empty.
    for (uint32_t code : {0x00u, 0x18u, 0x31u, 0xFFFFFFFFu}) {
        const TOEMCameraValue v = list.ValueByOEM(code);
        QCOMPARE(v.OEMValue, 0u);
        QVERIFY(v.AsString.isEmpty());
        QVERIFY(v.EXIFString.isEmpty());
        QCOMPARE(v.AsInteger, 0);
        QCOMPARE(v.AsDouble, 0.0);
    }
}

void TestCameraValueList::interpolationGetsInsertionIndex_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<int>("index");
    QTest::newRow("below the first") << 0x01u << 0;
    // 0x24 lies between 0x20 at index 1 and 0x28 at index 2, so it would be inserted at 2;
    // likewise 0x31 follows 0x30 at index 3 and goes to 4, and 0xFFFFFFFF goes past all five rows
    // to 5.
    QTest::newRow("between two") << 0x24u << 2;
    QTest::newRow("just above a listed code") << 0x31u << 4;
    QTest::newRow("above the largest") << 0xFFFFFFFFu << 5;
}

void TestCameraValueList::interpolationGetsInsertionIndex()
{
    QFETCH(uint, code);
    QFETCH(int, index);
    TList_Interpolating list;
    const TOEMCameraValue v = list.ValueByOEM(code);
    QCOMPARE(list.Indexes, QList<int>{index});
    QCOMPARE(v.AsString, QStringLiteral("~%1").arg(code));
    // A listed code must be served from the table without calling the hook.
    list.Indexes.clear();
    list.ValueByOEM(0x20);
    QVERIFY(list.Indexes.isEmpty());
}

void TestCameraValueList::interpolationErrorIsSwallowed()
{
    TList_Failing list;
    const TOEMCameraValue v = list.ValueByOEM(0x99);
    QCOMPARE(v.AsInteger, 7);
    QVERIFY(v.AsString.isEmpty());
}

void TestCameraValueList::emptyTableInterpolatesAtZero()
{
    TList_Empty list;
    // With no rows, every code would be inserted at index 0, and the hook must run exactly once.
    list.ValueByOEM(5);
    QCOMPARE(list.Calls, 1);
    QCOMPARE(list.LastIndex, 0);
}

void TestCameraValueList::displayValue()
{
    TList_Plain plain;
    TList_Display display;
    // The base DisplayValue returns AsString unchanged.
    QCOMPARE(plain.DisplayValue(plain.ValueByOEM(0x30)), QStringLiteral("1/250"));
    QCOMPARE(display.DisplayValue(display.ValueByOEM(0x30)), QStringLiteral("F/1/250"));
}

QTEST_GUILESS_MAIN(TestCameraValueList)
#include "tst_camera_value_list.moc"

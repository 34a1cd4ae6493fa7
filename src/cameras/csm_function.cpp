/*
 * Builds custom-setting records from plain addresses or from catalogue rows, and stores a value in
 * them. Each setter writes one value field and switches FValueType to that kind, so a reader must
 * check the type before trusting a field.
 */
#include "cameras/csm_function.h"

#include <QSqlQuery>
#include <QSqlRecord>

TCSMFunction TCSMFunction::Init(int32_t DataInt)
{
    TCSMFunction f;
    f.FFnDataInt = DataInt;
    return f;
}

TCSMFunction TCSMFunction::Init(int32_t DataInt, int32_t ParentDataInt)
{
    TCSMFunction f = Init(DataInt);
    f.FParentFnDataInt = ParentDataInt;
    f.FHasParent = true;
    return f;
}

TCSMFunction TCSMFunction::Init(const QSqlQuery &Dataset)
{
    // A query that is inactive or not positioned on a row yields a record with every field at its
    // default.
    if (!Dataset.isActive() || !Dataset.isValid())
        return Init();
    return Init(Dataset.record());
}

TCSMFunction TCSMFunction::Init(const QSqlRecord &Row)
{
    TCSMFunction f;
    const QVariant dataInt = Row.value(QStringLiteral("data_int"));
    if (!dataInt.isNull())
        f.FFnDataInt = dataInt.toInt();
    const QVariant dataBin = Row.value(QStringLiteral("data_bin"));
    if (!dataBin.isNull())
        f.FFnDataBin = TBinData::Init(dataBin.toByteArray());
    // The parent column is looked up by index, so rows from statements without parent_data_int
    // leave FHasParent false; a NULL parent does the same.
    const int parentIndex = Row.indexOf(QStringLiteral("parent_data_int"));
    if (parentIndex >= 0 && !Row.isNull(parentIndex)) {
        f.FParentFnDataInt = Row.value(parentIndex).toInt();
        f.FHasParent = true;
    }
    return f;
}

void TCSMFunction::SetAsInteger(int32_t v)
{
    FAsInteger = v;
    FValueType = TCSMValueType::Int;
}

void TCSMFunction::SetAsText(const QString &t)
{
    FAsText = t;
    FValueType = TCSMValueType::Text;
}

void TCSMFunction::SetAsDateTime(const QDateTime &d)
{
    FAsDateTime = d;
    FValueType = TCSMValueType::DateTime;
}

void TCSMFunction::SetAsBinary(const TBinData &BinData)
{
    FAsBinary = TBinData::Init(BinData.toByteArray());
    FValueType = TCSMValueType::Binary;
}

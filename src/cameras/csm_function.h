#pragma once

#include "link/bin_data.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

class QSqlQuery;
class QSqlRecord;

enum class TCSMValueType { None, Int, Text, DateTime, Binary };

// One camera custom setting: the catalogue's addressing data plus its current
// value in one of four kinds. Readers look at FValueType first; setting one
// kind leaves the other fields as they were.
struct TCSMFunction {
    TCSMValueType FValueType = TCSMValueType::None;
    int32_t FAsInteger = 0;
    QString FAsText;
    QDateTime FAsDateTime;
    TBinData FAsBinary;
    int32_t FFnDataInt = 0;       // driver-defined address (register, bits, menu)
    TBinData FFnDataBin;          // driver-defined byte data
    int32_t FParentFnDataInt = 0; // FFnDataInt of the parent function
    bool FHasParent = false;

    static TCSMFunction Init() { return TCSMFunction(); }
    static TCSMFunction Empty() { return TCSMFunction(); }
    static TCSMFunction Init(int32_t DataInt);
    static TCSMFunction Init(int32_t DataInt, int32_t ParentDataInt);
    // Addressing data of the query's current row (data_int, data_bin and,
    // when the query has the column, parent_data_int); an empty function when
    // the query is not on a row.
    static TCSMFunction Init(const QSqlQuery &Dataset);
    static TCSMFunction Init(const QSqlRecord &Row);

    void SetAsInteger(int32_t v);
    void SetAsText(const QString &t);
    void SetAsDateTime(const QDateTime &d);
    void SetAsBinary(const TBinData &BinData);
};

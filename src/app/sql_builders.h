#pragma once

#include <QString>
#include <QStringList>

namespace halvex {

// Frame statements for drivers that keep their frame columns in a list.
// Lines are joined with "\n"; parameters are the upper-cased column names.
//   INSERT INTO frames (\n a,b\n) values(\n :A,:B\n)
QString BuildFrameInsertSQL(const QStringList &columns);
//   UPDATE frames SET \n a=:A\n,\n b=:B\n  — the caller appends " WHERE id=:ID ".
QString BuildFrameUpdateSQL(const QStringList &columns);

} // namespace halvex

using halvex::BuildFrameInsertSQL;
using halvex::BuildFrameUpdateSQL;

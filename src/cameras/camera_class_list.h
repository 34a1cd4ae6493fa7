#pragma once

#include "cameras/camera_base.h"

#include <QList>
#include <QString>

// The registry of driver classes in their fixed order. The order is the
// camera filter's (its index is persisted), detection's and file import's.
class TCameraClassList {
public:
    // All drivers of the program in registry order.
    TCameraClassList();
    // A list of one's own (tests, tools).
    explicit TCameraClassList(QList<const TCameraClass *> Classes);

    int Count() const { return int(FClasses.size()); }
    const TCameraClass &At(int Index) const { return *FClasses.at(Index); }
    const QList<const TCameraClass *> &Classes() const { return FClasses; }
    QList<const TCameraClass *>::const_iterator begin() const { return FClasses.cbegin(); }
    QList<const TCameraClass *>::const_iterator end() const { return FClasses.cend(); }

    // First class whose tag equals ClassTag with ASCII letters compared
    // without case; false for an empty tag or no match.
    bool GetClassByTag(const QString &ClassTag, const TCameraClass *&CameraClass) const;
    const TCameraClass *ClassByTag(const QString &ClassTag) const;
    // Position of a class in the list, -1 when absent.
    int IndexOf(const TCameraClass *CameraClass) const;

private:
    QList<const TCameraClass *> FClasses;
};

// ASCII-only case folding comparison of camera type tags.
bool SameCameraTypeTag(const QString &a, const QString &b);

#include "cameras/camera_class_list.h"

// Driver headers: one include per driver, next to its registry entry below.
#include "cameras/drivers/eos1v/camera_1v.h"
#include "cameras/drivers/logged/camera_logged.h"
#include "cameras/drivers/lumu/camera_lumu.h"
#include "cameras/drivers/maxxum/camera_maxxum_7.h"
#include "cameras/drivers/maxxum/camera_maxxum_9.h"
#include "cameras/drivers/f100/camera_f100.h"
#include "cameras/drivers/f5/camera_f5.h"
#include "cameras/drivers/f6/camera_f6.h"
#include "cameras/drivers/n90/camera_n90.h"
#include "cameras/drivers/n90/camera_n90s.h"

TCameraClassList::TCameraClassList()
{
    // The positions are fixed: the camera filter persists its index, and
    // detection and file import try the classes in this order. A driver not
    // built yet stays commented out in its own slot; never append at the end.
    FClasses.append(&CameraClassOf<TCamera_Maxxum_7>()); // 0 "M7D"
    FClasses.append(&CameraClassOf<TCamera_Maxxum_9>()); // 1 "M9D"
    FClasses.append(&CameraClassOf<TCamera_1V>());       // 2 "1V"
    FClasses.append(&CameraClassOf<TCamera_F6>());       // 3 "F6"
    FClasses.append(&CameraClassOf<TCamera_F100>());     // 4 "F100"
    FClasses.append(&CameraClassOf<TCamera_F5>());       // 5 "F5"
    FClasses.append(&CameraClassOf<TCamera_N90s>());     // 6 "N90s"
    FClasses.append(&CameraClassOf<TCamera_N90>());      // 7 "N90"
    FClasses.append(&CameraClassOf<TCamera_Lumu>());     // 8 "LUMU"
    FClasses.append(&CameraClassOf<TCamera_Logged>());   // 9 "LOGGED"
}

TCameraClassList::TCameraClassList(QList<const TCameraClass *> Classes)
    : FClasses(std::move(Classes))
{
}

bool SameCameraTypeTag(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - u'a' + u'A');
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - u'a' + u'A');
        if (x != y)
            return false;
    }
    return true;
}

bool TCameraClassList::GetClassByTag(const QString &ClassTag, const TCameraClass *&CameraClass) const
{
    CameraClass = nullptr;
    if (ClassTag.isEmpty())
        return false;
    for (const TCameraClass *cls : FClasses) {
        if (SameCameraTypeTag(cls->GetCameraTypeTag(), ClassTag)) {
            CameraClass = cls;
            return true;
        }
    }
    return false;
}

const TCameraClass *TCameraClassList::ClassByTag(const QString &ClassTag) const
{
    const TCameraClass *cls = nullptr;
    GetClassByTag(ClassTag, cls);
    return cls;
}

int TCameraClassList::IndexOf(const TCameraClass *CameraClass) const
{
    return int(FClasses.indexOf(CameraClass));
}

#pragma once

#include <QString>
#include <QStringList>

namespace halvex {

// Environment variable that replaces the system's list of removable volumes
// with its own folders, separated like PATH entries (':' on Unix, ';' on
// Windows). Set but empty, no volume is reported. Meant for tests and for
// card readers that the system does not report as removable.
inline constexpr char kRemovableRootsVariable[] = "HALVEX_REMOVABLE_ROOTS";

// Root folders of the mounted removable volumes that hold a medium, in a
// stable order. Shows no system dialog and never touches the volumes
// themselves, so an empty or slow reader cannot stall the search:
// - Linux: block devices whose disk has sysfs "removable" = 1 and a non-zero
//   size, and every mount under /media/<user> or /run/media/<user>;
// - Windows: removable drive letters whose medium answers;
// - macOS: the ready volumes under /Volumes.
// With HALVEX_REMOVABLE_ROOTS set, its existing folders instead.
QStringList FindRemovableRoots();

// The Linux rule on given inputs: MountsText in the form of /proc/self/mounts,
// SysBlockDir a folder laid out like /sys/class/block.
QStringList RemovableRootsFromMounts(const QString &MountsText, const QString &SysBlockDir,
                                     const QString &UserName);

} // namespace halvex

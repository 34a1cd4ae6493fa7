#pragma once

#include <QIcon>
#include <QString>

// The program's own line icons, drawn in code so that no image plugin is
// needed. Names: "import", "filter", "images", "embed", "settings", "camera",
// "top", "up", "down", "bottom", "rotate_cw", "rotate_ccw", "apply", "revert",
// "app". An unknown name gives an empty icon.
QIcon HalvexIcon(const QString &name);

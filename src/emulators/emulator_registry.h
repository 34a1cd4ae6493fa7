#pragma once

#include "common/halvex_error.h"
#include "emulators/camera_emulator.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// A films description an emulator cannot use ("--films" of halvex-camsim).
HALVEX_DECLARE_ERROR(EEmulatorSpec);

namespace halvex {

// Makes a fresh emulator. FilmsSpec describes the films in its memory in the
// emulator's own notation; empty gives the small demo memory. May raise
// EEmulatorSpec for a spec it cannot use.
using TEmulatorFactory = std::function<std::unique_ptr<TCameraEmulator>(const QString &FilmsSpec)>;

// Adds (or replaces) the emulator of a camera type tag. The built-in
// emulators are registered by the list in emulator_registry.cpp.
void RegisterEmulator(const QString &Tag, TEmulatorFactory Factory);
// The tag's emulator, tag compared without regard to ASCII letter case;
// nullptr for an unknown tag.
std::unique_ptr<TCameraEmulator> CreateEmulator(const QString &Tag, const QString &FilmsSpec = {});
bool HasEmulator(const QString &Tag);
// Registered tags in registration order, as registered.
QStringList EmulatorTags();

} // namespace halvex

/*
 * Keeps a process-wide table that maps camera type tags to the factories that build their
 * emulators, and fills it with the built-in set on first use. Every public entry point takes the
 * same recursive mutex and calls ensureBuiltIns before it touches the table. The mutex is
 * recursive because registering the built-ins calls RegisterEmulator again while the lock is held.
 * Tags match without regard to ASCII letter case. Registering an existing tag replaces its factory
 * in place, so the tag keeps its position in EmulatorTags.
 */
#include "emulators/emulator_registry.h"

#include "cameras/drivers/eos1v/eos1v_emulator.h"
#include "cameras/drivers/f100/f100_emulator.h"
#include "cameras/drivers/f5/f5_emulator.h"
#include "cameras/drivers/f6/f6_emulator.h"
#include "cameras/drivers/n90/n90_emulator.h"
#include "emulators/scripted_emulator.h"

#include <mutex>
#include <vector>

namespace halvex {
namespace {

struct TEntry {
    QString Tag;
    TEmulatorFactory Factory;
};

// Function-local static, so it is built on first call and exists before any registration, whatever
// order static objects start up in.
std::recursive_mutex &registryMutex()
{
    static std::recursive_mutex m;
    return m;
}

std::vector<TEntry> &entries()
{
    static std::vector<TEntry> list;
    return list;
}

// The emulators that come with the program. One line per driver family;
// keep the order of the camera registry.
void RegisterBuiltInEmulators()
{
    // A line that sends every byte back: for trying the link layer.
    RegisterEmulator(QStringLiteral("ECHO"), [](const QString &) {
        auto echo = std::make_unique<TScriptedEmulator>();
        echo->SetEcho(true);
        return echo;
    });
    RegisterEmulator(QStringLiteral("1V"), [](const QString &Films) -> std::unique_ptr<TCameraEmulator> {
        return T1VEmulator::FromSpec(Films);
    });
    RegisterEmulator(QStringLiteral("F6"), [](const QString &Films) -> std::unique_ptr<TCameraEmulator> {
        return TF6Emulator::FromSpec(Films);
    });
    RegisterEmulator(QStringLiteral("F100"), [](const QString &Films) -> std::unique_ptr<TCameraEmulator> {
        return TF100Emulator::FromSpec(Films);
    });
    RegisterEmulator(QStringLiteral("F5"), [](const QString &Films) -> std::unique_ptr<TCameraEmulator> {
        return TF5Emulator::FromSpec(Films);
    });
    RegisterEmulator(QStringLiteral("N90s"), [](const QString &Films) -> std::unique_ptr<TCameraEmulator> {
        return TN90sEmulator::FromSpec(Films);
    });
    RegisterEmulator(QStringLiteral("N90"), [](const QString &Films) -> std::unique_ptr<TCameraEmulator> {
        return TN90Emulator::FromSpec(Films);
    });
}

// The flag is set before registering, because RegisterBuiltInEmulators calls RegisterEmulator,
// which comes back here. Callers hold registryMutex.
void ensureBuiltIns()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterBuiltInEmulators();
}

// Folds only ASCII a to z, so "f100" matches "F100" but other characters must match exactly;
// strings of different length never match.
bool sameTag(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode(), y = b.at(i).unicode();
        if (x >= 'a' && x <= 'z')
            x -= 'a' - 'A';
        if (y >= 'a' && y <= 'z')
            y -= 'a' - 'A';
        if (x != y)
            return false;
    }
    return true;
}

// Returns a copy of the factory, so the caller can run it after the lock is released; an empty
// function means no tag matched.
TEmulatorFactory findFactory(const QString &Tag)
{
    std::lock_guard lock(registryMutex());
    ensureBuiltIns();
    for (const TEntry &e : entries())
        if (sameTag(e.Tag, Tag))
            return e.Factory;
    return {};
}

} // namespace

void RegisterEmulator(const QString &Tag, TEmulatorFactory Factory)
{
    std::lock_guard lock(registryMutex());
    ensureBuiltIns();
    for (TEntry &e : entries()) {
        if (sameTag(e.Tag, Tag)) {
            e.Factory = std::move(Factory);
            return;
        }
    }
    entries().push_back({Tag, std::move(Factory)});
}

std::unique_ptr<TCameraEmulator> CreateEmulator(const QString &Tag, const QString &FilmsSpec)
{
    const TEmulatorFactory factory = findFactory(Tag);
    return factory ? factory(FilmsSpec) : nullptr;
}

bool HasEmulator(const QString &Tag)
{
    return bool(findFactory(Tag));
}

QStringList EmulatorTags()
{
    std::lock_guard lock(registryMutex());
    ensureBuiltIns();
    QStringList tags;
    for (const TEntry &e : entries())
        tags.append(e.Tag);
    return tags;
}

} // namespace halvex

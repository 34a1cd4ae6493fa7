/*
 * Holds the cancel request in process-wide atomics that a SIGINT/SIGTERM handler sets; the handler
 * also cancels the import being watched. SA_RESETHAND puts the default action back after the first
 * signal, so a second one ends the program. SA_RESTART resumes interrupted system calls.
 */
#include "cli/cli_interrupt.h"

#include "app/import/camera_import.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<bool> gRequested{false};
std::atomic<TCameraImport *> gImport{nullptr};

void OnSignal(int)
{
    // Only lock-free atomic stores: safe in a signal handler.
    gRequested.store(true);
    if (TCameraImport *import = gImport.load())
        import->RequestCancel();
}

void Install(void (*Handler)(int), int Flags)
{
    struct sigaction action = {};
    action.sa_handler = Handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = Flags;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

} // namespace

TCliInterrupt::TCliInterrupt()
{
    gRequested.store(false);
    Install(OnSignal, SA_RESTART | SA_RESETHAND);
}

TCliInterrupt::~TCliInterrupt()
{
    gImport.store(nullptr);
    Install(SIG_DFL, 0);
}

void TCliInterrupt::Watch(TCameraImport *Import)
{
    gImport.store(Import);
    // A signal that came before Watch still cancels the import as soon as it is set.
    if (Import && gRequested.load())
        Import->RequestCancel();
}

bool TCliInterrupt::Requested()
{
    return gRequested.load();
}

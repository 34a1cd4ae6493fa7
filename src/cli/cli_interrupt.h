#pragma once

class TCameraImport;

// Ctrl+C and SIGTERM while a command stores films or embeds: the first one
// asks the command to stop between films or images (what is done so far
// stays); a second one ends the program at once. Handlers are installed for the object's life.
class TCliInterrupt {
public:
    TCliInterrupt();
    ~TCliInterrupt();
    TCliInterrupt(const TCliInterrupt &) = delete;
    TCliInterrupt &operator=(const TCliInterrupt &) = delete;

    // The camera import a signal cancels (nullptr: none).
    static void Watch(TCameraImport *Import);
    static bool Requested();
};

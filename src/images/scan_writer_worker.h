#pragma once

#include <QString>
#include <functional>

// The loop of the scan writer process: reads requests from InFd, answers on
// OutFd, until InFd ends. libexiv2 runs only here during a run.
namespace halvex {

struct TScanWriterHooks {
    // Called before each write (counted from 1) with the file and its work
    // copy: a stand-in worker misbehaves here.
    std::function<void(int Write, const QString &Target, const QString &WorkCopy)> BeforeWrite;
};

int ServeScanWriter(int InFd, int OutFd, const TScanWriterHooks &Hooks = {});

} // namespace halvex

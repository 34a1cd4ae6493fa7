#pragma once

// A full disk without root or a mount: while a TFileSizeLimit lives, no file
// can grow past the given size, in this process and in the programs it starts.
// Such a write fails with EFBIG ("File too large") as one on a full disk fails
// with ENOSPC, instead of SIGXFSZ ending the process.

#include <QtGlobal>

#include <csignal>
#include <sys/resource.h>

class TFileSizeLimit {
public:
    explicit TFileSizeLimit(qint64 Bytes);
    ~TFileSizeLimit();
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;

    // False where the system refused the limit: the test should skip.
    bool Active() const { return FActive; }

private:
    bool FActive = false;
    rlimit FOldLimit{};
    struct sigaction FOldAction {};
};

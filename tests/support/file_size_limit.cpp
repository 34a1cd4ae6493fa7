/*
 * Lowers the soft file-size limit for the object's lifetime and ignores SIGXFSZ meanwhile; the
 * destructor restores both only when every step of the constructor succeeded.
 */
#include "support/file_size_limit.h"

TFileSizeLimit::TFileSizeLimit(qint64 Bytes)
{
    if (::getrlimit(RLIMIT_FSIZE, &FOldLimit) != 0)
        return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    if (::sigaction(SIGXFSZ, &ignore, &FOldAction) != 0)
        return;
    rlimit limit = FOldLimit;
    limit.rlim_cur = rlim_t(Bytes);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        ::sigaction(SIGXFSZ, &FOldAction, nullptr);
        return;
    }
    FActive = true;
}

TFileSizeLimit::~TFileSizeLimit()
{
    if (!FActive)
        return;
    ::setrlimit(RLIMIT_FSIZE, &FOldLimit);
    ::sigaction(SIGXFSZ, &FOldAction, nullptr);
}

/*
 * Points HALVEX_DATA_DIR at a temporary folder for one test's lifetime, and names the executables'
 * folder.
 */
#include "support/test_env.h"

#include <QDir>

TestDataDir::TestDataDir()
    : FPrevious(qgetenv("HALVEX_DATA_DIR"))
{
    qputenv("HALVEX_DATA_DIR", path().toUtf8());
}

TestDataDir::~TestDataDir()
{
    qputenv("HALVEX_DATA_DIR", FPrevious);
}

QString testBinDir()
{
    return QString::fromUtf8(HALVEX_BIN_DIR);
}

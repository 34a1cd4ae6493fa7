/*
 * Keeps the four version numbers and formats them. Current builds a single function-local static
 * from the halvex_version.h constants on its first call and returns that object by reference.
 */
#include "common/app_version.h"

#include "halvex_version.h"

TAppVersion::TAppVersion(int Major, int Minor, int Release, int Build)
    : FMajor(Major), FMinor(Minor), FRelease(Release), FBuild(Build)
{
}

const TAppVersion &TAppVersion::Current()
{
    static const TAppVersion version(halvex::kVersionMajor, halvex::kVersionMinor, halvex::kVersionRelease,
                                     halvex::kVersionBuild);
    return version;
}

QString TAppVersion::VersionText() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(FMajor).arg(FMinor).arg(FRelease).arg(FBuild);
}

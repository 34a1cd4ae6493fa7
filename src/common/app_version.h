#pragma once

#include <QString>

// The program's version: major, minor, release and build. Only the build
// number is compared by the update check; the release field is not shown.
class TAppVersion {
public:
    TAppVersion(int Major, int Minor, int Release, int Build);

    // The version compiled into this program.
    static const TAppVersion &Current();

    int Major() const { return FMajor; }
    int Minor() const { return FMinor; }
    int Release() const { return FRelease; }
    int BuildNumber() const { return FBuild; }
    // "1.2 build 345" for 1.2.0.345.
    QString VersionText() const;

private:
    int FMajor;
    int FMinor;
    int FRelease;
    int FBuild;
};

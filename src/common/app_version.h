#pragma once

#include <QString>

// The program's version: major, minor, release and build. Only the build
// number is compared by the update check.
class TAppVersion {
public:
    TAppVersion(int Major, int Minor, int Release, int Build);

    // The version compiled into this program.
    static const TAppVersion &Current();

    int Major() const { return FMajor; }
    int Minor() const { return FMinor; }
    int Release() const { return FRelease; }
    int BuildNumber() const { return FBuild; }
    // "1.2.0.345": the form the About window, halvex-cli and the update
    // file all use, so a user can compare them at a glance.
    QString VersionText() const;

private:
    int FMajor;
    int FMinor;
    int FRelease;
    int FBuild;
};

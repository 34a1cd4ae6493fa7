#pragma once

#include "cameras/camera_base.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>

class TCameraClassList;
class TSerialPortBase;
class TUserPrompts;

// Finds the camera adapter and the camera behind it: opens the adapter's
// port, then asks each registered driver in registry order whether its camera
// answers. Runs on a background task or the UI thread; every message goes to
// the UI thread synchronously. None of the objects given is owned.
class TCameraDetection {
public:
    static const QString kNoAdapterMessage;
    static const QString kCannotActivateMessage;
    static const QString kFilmDataNotFoundMessage;

    TCameraDetection(TSerialPortBase &Port, const TCameraClassList &Classes, TUserPrompts *Prompts);

    // Handed to every driver created for probing (SetFilmDB) when valid.
    void SetFilmDB(const QSqlDatabase &FilmDB) { FFilmDB = FilmDB; }
    // Receives "Trying <full name>" and "Not found" lines.
    void SetDebugLog(std::function<void(const QString &)> DebugLog) { FDebugLog = std::move(DebugLog); }
    // Pause after each driver that did not answer (200 ms).
    void SetRetryPauseMsec(int Msec) { FRetryPauseMsec = Msec; }
    // Asked before each driver is tried; true ends the search unanswered.
    void SetStopRequested(std::function<bool()> StopRequested) { FStopRequested = std::move(StopRequested); }

    // Finds the adapter's port and opens it; the port stays open.
    bool ProbePort(bool SuppressErrors);
    // On success Camera is a new, probed driver owned by the caller. Drivers
    // that read a memory card need no adapter, so without one they are still
    // tried before the adapter message is shown.
    bool FindConnectedCamera(std::unique_ptr<TCameraBase> &Camera, bool SuppressErrors);
    // Whether the last ProbePort (also the one inside FindConnectedCamera)
    // opened the adapter: tells "no adapter" from "no camera".
    bool PortReady() const { return FPortReady; }

private:
    // Finds and opens the adapter; the failure message, or empty on success.
    QString OpenAdapter();
    bool TryDrivers(std::unique_ptr<TCameraBase> &Camera, bool AdapterOpen);
    void Log(const QString &Text);
    void ShowError(const QString &Text);

    TSerialPortBase &FPort;
    const TCameraClassList &FClasses;
    TUserPrompts *FPrompts;
    QSqlDatabase FFilmDB;
    std::function<void(const QString &)> FDebugLog;
    std::function<bool()> FStopRequested;
    int FRetryPauseMsec = 200;
    bool FPortReady = false;
};

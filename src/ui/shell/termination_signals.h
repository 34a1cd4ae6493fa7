#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a Qt signal on the UI thread (self-pipe), so
// that a desktop session ending or Ctrl+C closes the windows the normal way
// and the settings get written. One instance per process.
class TTerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TTerminationSignals(QObject *parent = nullptr);
    ~TTerminationSignals() override;

    bool IsInstalled() const { return FNotifier != nullptr; }

signals:
    void TerminationRequested(int signalNumber);

private:
    void ReadSignal();

    QSocketNotifier *FNotifier = nullptr;
};

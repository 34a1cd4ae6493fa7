#pragma once

#include "emulators/camera_emulator.h"

#include <QByteArray>
#include <vector>

// An emulator driven by a table instead of a protocol: when the bytes
// received since the last match end with a rule's request, the rule's answer
// is queued (optionally after a delay and in several bursts). With echo on,
// every byte received is sent straight back. For tests of the link layer and
// of code that only needs "some camera" on the line.
class TScriptedEmulator : public TCameraEmulator {
public:
    struct TBurst {
        int DelayMsec;      // counted from the request's arrival
        QByteArray Bytes;
    };

    void SetEcho(bool On) { FEcho = On; }
    // Answers only while the line runs at this baud (0: any).
    void SetRequiredBaud(uint32_t Baud) { FRequiredBaud = Baud; }
    void On(const QByteArray &Request, const QByteArray &Answer, int DelayMsec = 0);
    void On(const QByteArray &Request, std::vector<TBurst> Bursts);
    // Everything received so far, and the line settings seen, for asserts.
    QByteArray Received() const { return FReceived; }
    int ConfigureCount() const { return FConfigureCount; }

protected:
    void Configure(const TPortConfig &Config) override;
    void Receive(const QByteArray &Bytes) override;

private:
    struct TRule {
        QByteArray Request;
        std::vector<TBurst> Bursts;
    };
    std::vector<TRule> FRules;
    QByteArray FReceived;
    QByteArray FUnmatched;
    uint32_t FRequiredBaud = 0;
    int FConfigureCount = 0;
    bool FEcho = false;
};

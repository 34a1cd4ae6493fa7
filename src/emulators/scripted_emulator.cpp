/*
 * Answers by table. Receive records every byte, echoes it when asked, and appends it to the
 * unmatched buffer. The first rule whose request ends that buffer clears it and schedules each of
 * its bursts. Configure counts line settings and drops any partly received request.
 */
#include "emulators/scripted_emulator.h"

void TScriptedEmulator::On(const QByteArray &Request, const QByteArray &Answer, int DelayMsec)
{
    On(Request, std::vector<TBurst>{{DelayMsec, Answer}});
}

void TScriptedEmulator::On(const QByteArray &Request, std::vector<TBurst> Bursts)
{
    FRules.push_back({Request, std::move(Bursts)});
}

void TScriptedEmulator::Configure(const TPortConfig &)
{
    ++FConfigureCount;
    FUnmatched.clear();
}

void TScriptedEmulator::Receive(const QByteArray &Bytes)
{
    FReceived.append(Bytes);
    if (FRequiredBaud != 0 && LineConfig().BaudRate != FRequiredBaud)
        return; // noise at the wrong speed
    if (FEcho)
        Answer(Bytes);
    FUnmatched.append(Bytes);
    for (const TRule &rule : FRules) {
        if (!FUnmatched.endsWith(rule.Request))
            continue;
        FUnmatched.clear();
        for (const TBurst &burst : rule.Bursts)
            AnswerAfter(burst.DelayMsec, burst.Bytes);
        return;
    }
}

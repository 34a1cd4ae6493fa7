/*
 * Find takes the first name Enumerate gives, and DelayMsec sleeps until a fixed steady-clock
 * deadline, sleeping again if it wakes early.
 */
#include "link/serial_port_base.h"

#include <chrono>
#include <thread>

bool TSerialPortBase::Find(QString &Port)
{
    QStringList ports;
    const bool found = Enumerate(ports);
    Port = found ? ports.value(0) : QString();
    return found;
}

void DelayMsec(int ms)
{
    using Clock = std::chrono::steady_clock;
    if (ms <= 0)
        return;
    const auto target = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < target)
        std::this_thread::sleep_until(target);
}

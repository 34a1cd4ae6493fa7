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
    if (ms > 250) {
        while (Clock::now() < target)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return;
    }
    // Short delays must be precise. Sleeping until just before the target and
    // spinning the rest keeps that precision without burning a whole core.
    constexpr auto kSpinMargin = std::chrono::microseconds(300);
    if (target - Clock::now() > kSpinMargin)
        std::this_thread::sleep_until(target - kSpinMargin);
    while (Clock::now() < target) {
    }
}

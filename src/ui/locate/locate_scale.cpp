/*
 * Turns readings into a bar position, a pulse period and label texts with pure functions; each
 * gives a missing reading its own result, so callers can pass optionals straight on.
 */
#include "ui/locate/locate_scale.h"

#include <algorithm>
#include <cmath>

namespace tagbench::ui::locate_scale {

double fraction(std::optional<double> rssi) {
    if (!rssi) {
        return 0.0;
    }
    // -55 dBm gives 25 / 50 = 0.5; -90 dBm would give -0.2 and is held at 0.
    return std::clamp((*rssi - kWeakDbm) / (kStrongDbm - kWeakDbm), 0.0, 1.0);
}

std::optional<int> pulsePeriodMs(std::optional<double> rssi) {
    if (!rssi) {
        return std::nullopt;
    }
    const double span = kSlowestPulseMs - kFastestPulseMs;
    // -55 dBm gives 1000 - 900 * 0.5 = 550 ms.
    return static_cast<int>(std::lround(kSlowestPulseMs - span * fraction(rssi)));
}

QString rssiText(std::optional<double> rssi) {
    if (!rssi) {
        return QStringLiteral("No signal");
    }
    return QString::number(std::lround(*rssi)) + QStringLiteral(" dBm");
}

QString lastSeenText(std::optional<qint64> ageMs) {
    if (!ageMs) {
        return QStringLiteral("not seen");
    }
    constexpr qint64 kMinute = 60'000;
    if (*ageMs < kMinute) {
        // Tenths, rounded down, so a tag seen this instant reads 0.0 s and not 0.1 s.
        return QStringLiteral("last seen %1 s ago")
            .arg(QString::number(static_cast<double>(*ageMs / 100) / 10.0, 'f', 1));
    }
    // Whole minutes, rounded down: 119,999 ms still reads 1 min.
    return QStringLiteral("last seen %1 min ago").arg(*ageMs / kMinute);
}

QString antennaText(std::optional<int> antenna) {
    // Zero and negative numbers count as no antenna.
    if (!antenna || *antenna <= 0) {
        return QStringLiteral("Antenna -");
    }
    return QStringLiteral("Antenna ") + QString::number(*antenna);
}

}  // namespace tagbench::ui::locate_scale

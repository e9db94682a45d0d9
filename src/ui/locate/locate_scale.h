#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace tagbench::ui {

// How a smoothed RSSI reads on the locate view. The scale runs from kWeakDbm (a tag at the edge
// of the field) to kStrongDbm (a tag against the antenna); values outside are held at the ends.
// RSSI is already logarithmic, so a linear scale in dB feels even to the hand that moves the
// reader.
namespace locate_scale {

inline constexpr double kWeakDbm = -80.0;
inline constexpr double kStrongDbm = -30.0;
inline constexpr int kSlowestPulseMs = 1000;
inline constexpr int kFastestPulseMs = 100;

// 0 at the weak end, 1 at the strong end; 0 without a reading.
double fraction(std::optional<double> rssi);
// Time between two pulses: 1 s at the weak end, 0.1 s at the strong end; none without a
// reading (no pulse at all).
std::optional<int> pulsePeriodMs(std::optional<double> rssi);
// "-52 dBm", or "No signal".
QString rssiText(std::optional<double> rssi);
// "last seen 0.3 s ago", "last seen 2 min ago", or "not seen" before the first sighting.
QString lastSeenText(std::optional<qint64> ageMs);
// "Antenna 2", or "Antenna -" before the first sighting or when the reader named none.
QString antennaText(std::optional<int> antenna);

}  // namespace locate_scale
}  // namespace tagbench::ui

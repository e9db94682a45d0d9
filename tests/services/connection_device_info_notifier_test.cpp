/*
 * Feeds raw names and revisions straight into the notifier's setters and reads back what
 * deviceInfo() then shows. The version cases set the same text for hardware and firmware, so both
 * must be decoded alike. The name and reset cases also count the changed signal with a spy.
 */
#include <gtest/gtest.h>
#include <QSignalSpy>

#include "services/connection/device_info_notifier.h"

namespace tagbench {
namespace {

struct VersionCase {
    std::optional<QString> raw;
    std::optional<QString> shown;
};

TEST(DeviceInfoNotifierVersion, LastFourDigitsAreMajorAndMinor) {
    // In "AB0305" the last four characters give 03 and 05, shown without leading zeros as 3.5, and
    // the rest becomes the suffix.
    const VersionCase cases[] = {
        {QStringLiteral("0102"), QStringLiteral("1.2")},
        {QStringLiteral("0100"), QStringLiteral("1.0")},
        {QStringLiteral("1234"), QStringLiteral("12.34")},
        {QStringLiteral("AB0305"), QStringLiteral("3.5-AB")},
        {QStringLiteral("  0210 "), QStringLiteral("2.10")},
        {QStringLiteral("100"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("01a2"), std::nullopt},
        {QStringLiteral("AB03x5"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    // One notifier serves all cases, so text that gives no version must also clear the previous
    // one: "100" comes right after "2.10" and has to read back as absent.
    services::DeviceInfoNotifier notifier;
    for (const VersionCase& c : cases) {
        notifier.setHwRevision(c.raw);
        notifier.setFwRevision(c.raw);
        EXPECT_EQ(notifier.deviceInfo().hardwareVersion, c.shown)
            << c.raw.value_or("(absent)").toStdString();
        EXPECT_EQ(notifier.deviceInfo().firmwareVersion, c.shown)
            << c.raw.value_or("(absent)").toStdString();
    }
}

TEST(DeviceInfoNotifierNames, TrimmedAndAbsentBecomesEmpty) {
    services::DeviceInfoNotifier notifier;
    QSignalSpy changes(&notifier, &services::DeviceInfoNotifier::changed);
    notifier.setFwName(QStringLiteral("  TAGFW \t"));
    notifier.setHwName(std::nullopt);
    EXPECT_EQ(notifier.deviceInfo().firmwareName, QStringLiteral("TAGFW"));
    EXPECT_EQ(notifier.deviceInfo().hardwareName, QString());
    // One signal per setter call, the absent name included.
    EXPECT_EQ(changes.count(), 2);
}

TEST(DeviceInfoNotifierReset, ClearsNamesAndVersions) {
    services::DeviceInfoNotifier notifier;
    notifier.setFwName(QStringLiteral("FW"));
    notifier.setHwName(QStringLiteral("HW"));
    notifier.setFwRevision(QStringLiteral("0102"));
    notifier.setHwRevision(QStringLiteral("0304"));
    // The spy starts after the setters, so it counts the reset alone: four values are cleared
    // under a single signal.
    QSignalSpy changes(&notifier, &services::DeviceInfoNotifier::changed);
    notifier.reset();
    EXPECT_EQ(notifier.deviceInfo(), device::DeviceInfo{});
    EXPECT_EQ(changes.count(), 1);
}

}  // namespace
}  // namespace tagbench

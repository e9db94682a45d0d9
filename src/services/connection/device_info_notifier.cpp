/*
 * Keeps the details of the connected device in the form the window shows. A setter normalises its
 * value, stores it in m_info and emits changed(), whether or not the value differs from the old
 * one. Versions are trimmed first and then formatted, and text that does not fit the expected
 * pattern is stored as unknown.
 */
#include "services/connection/device_info_notifier.h"

namespace tagbench::services {

namespace {

// After this an unknown name is an empty text that counts as present, whereas after reset() the
// field has no value at all.
QString trimmedName(const std::optional<QString>& name) {
    return name ? name->trimmed() : QString();
}

std::optional<QString> trimmedVersion(const std::optional<QString>& version) {
    return version ? std::optional<QString>(version->trimmed()) : std::nullopt;
}

}  // namespace

void DeviceInfoNotifier::setFwName(const std::optional<QString>& name) {
    m_info.firmwareName = trimmedName(name);
    emit changed();
}

void DeviceInfoNotifier::setHwName(const std::optional<QString>& name) {
    m_info.hardwareName = trimmedName(name);
    emit changed();
}

void DeviceInfoNotifier::setFwRevision(const std::optional<QString>& version) {
    // Trimming has to come first: formatting counts characters from the end, and one trailing
    // space would shift the digits by a place.
    m_info.firmwareVersion = prettyParseVersion(trimmedVersion(version));
    emit changed();
}

void DeviceInfoNotifier::setHwRevision(const std::optional<QString>& version) {
    m_info.hardwareVersion = prettyParseVersion(trimmedVersion(version));
    emit changed();
}

void DeviceInfoNotifier::setSerialNumber(const std::optional<QString>& serialNumber) {
    m_info.serialNumber = trimmedVersion(serialNumber);
    emit changed();
}

void DeviceInfoNotifier::reset() {
    // Clears the fields directly so that observers get one changed() instead of five.
    m_info.serialNumber.reset();
    m_info.firmwareName.reset();
    m_info.firmwareVersion.reset();
    m_info.hardwareName.reset();
    m_info.hardwareVersion.reset();
    emit changed();
}

// The last four characters are major and minor, two digits each; anything before them is a
// variant tag shown after a dash.
std::optional<QString> DeviceInfoNotifier::prettyParseVersion(
    const std::optional<QString>& version) {
    if (!version || version->size() < 4) {
        return std::nullopt;
    }
    const qsizetype n = version->size();
    bool majorOk = false;
    bool minorOk = false;
    // For "AB0305" n is 6: characters 2 and 3 give "03", so 3, the last two give "05", so 5, and
    // "AB" is left over, which makes "3.5-AB".
    const int major = version->mid(n - 4, 2).toInt(&majorOk, 10);
    const int minor = version->right(2).toInt(&minorOk, 10);
    // A non-numeric part makes the whole version unknown; the raw text is not passed on.
    if (!majorOk || !minorOk) {
        return std::nullopt;
    }
    QString result = QString::number(major) + QLatin1Char('.') + QString::number(minor);
    if (n > 4) {
        result += QLatin1Char('-') + version->left(n - 4);
    }
    return result;
}

}  // namespace tagbench::services

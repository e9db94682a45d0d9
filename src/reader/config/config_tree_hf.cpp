/*
 * Builds the configuration elements of an HF reader and the setters that write edits back. AFI is
 * written on its own, whereas modulation and subcarrier form a group whose setter sends both
 * together through writeRadioInterface(). The setters hold the reader by QPointer, so the elements
 * may outlive it.
 */
#include "reader/config/config_tree_hf.h"

#include "reader/config/config_tree_parts.h"
#include "reader/hf_reader.h"
#include "rfid/hf_reader_mode.h"

namespace tagbench::reader::config_tree {

namespace {

// The names are used to build the children and again to look them up when writing, so both places
// have to share them.
const QString modulationName = QStringLiteral("Radio interface modulation");
const QString subcarrierName = QStringLiteral("Radio interface subcarrier");
constexpr int defaultModulation = 100;
const QString defaultSubcarrier = QStringLiteral("SINGLE");
constexpr int highestAfi = 128;

// The parameters are taken by value because the coroutine may suspend while it still needs them; a
// missing child value falls back to 100 or SINGLE.
QCoro::Task<void> writeRadioInterface(QPointer<HfReader> reader, rfid::ConfigElementList children) {
    co_await liveReader(reader).setRadioInterface(
        rfid::siblingValue<IntElement>(children, modulationName).value_or(defaultModulation),
        rfid::siblingValue<rfid::StringConfigElement>(children, subcarrierName)
            .value_or(defaultSubcarrier));
}

}  // namespace

rfid::ConfigElementList hfElements(HfReader& reader) {
    const HfReaderSettings& settings = reader.settings();
    if (settings.mode != rfid::protocolWord(rfid::HfReaderMode::iso15)) {
        return {};
    }
    const QPointer<HfReader> weak(&reader);

    auto afi = element<IntElement>(
        std::nullopt, QStringLiteral("AFI"), settings.afi,
        [weak](int value) { return liveReader(weak).setAfi(value); }, false);
    afi->possibleValues = fixedValues(integerRange(0, highestAfi));

    auto modulation = element<IntElement>(std::nullopt, modulationName, settings.radioModulation,
                                          groupWritesChild<int>(), true);
    modulation->possibleValues = fixedValues(QList<int>{10, 100});
    auto subcarrier = element<rfid::StringConfigElement>(
        std::nullopt, subcarrierName, settings.radioSubcarrier, groupWritesChild<QString>(), true);
    subcarrier->possibleValues =
        fixedValues(QStringList{defaultSubcarrier, QStringLiteral("DOUBLE")});
    auto radio = group(
        QStringLiteral("CRI"), std::nullopt, {modulation, subcarrier},
        [weak](rfid::ConfigElementList children) {
            return writeRadioInterface(weak, std::move(children));
        },
        false);

    return {afi, radio};
}

}  // namespace tagbench::reader::config_tree

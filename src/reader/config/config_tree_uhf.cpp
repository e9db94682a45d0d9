/*
 * Builds the configuration elements of a UHF reader from its settings record and supplies the
 * setters that write edits back. Power and Q are groups: their children do not write, and the
 * group's setter gathers the child values into one call on the reader. Region and mux sequence
 * write on their own. The setters hold the reader weakly and go through liveReader(), which throws
 * once it is gone.
 */
#include "reader/config/config_tree_uhf.h"

#include "reader/config/config_tree_parts.h"
#include "reader/uhf_reader.h"

namespace tagbench::reader::config_tree {

namespace {

// writeQ() and the Q Start choices find their siblings by these names, so the elements have to be
// built with the same ones.
const QString qStartName = QStringLiteral("Q Start");
const QString qMinName = QStringLiteral("Q Min");
const QString qMaxName = QStringLiteral("Q Max");
constexpr int defaultQStart = 5;

QCoro::Task<void> writePower(QPointer<UhfReader> reader, rfid::ConfigElementList children) {
    QList<int> values;
    for (const rfid::ConfigElementPtr& child : children) {
        // Children without a value are skipped; the rest keep their order, which powerValues()
        // took from outputPower.
        if (const auto* power = dynamic_cast<const IntElement*>(child.get());
            power && power->value) {
            values.append(*power->value);
        }
    }
    co_await liveReader(reader).setOutputPower(std::move(values));
}

QCoro::Task<void> writeQ(QPointer<UhfReader> reader, rfid::ConfigElementList children) {
    // Throws before any setting is read when the reader is gone; inside a coroutine this fails the
    // returned task.
    UhfReader& live = liveReader(reader);
    const QList<int>& possible = live.settings().possibleQValues;
    const int start = rfid::siblingValue<IntElement>(children, qStartName).value_or(defaultQStart);
    const int min = rfid::siblingValue<IntElement>(children, qMinName).value_or(0);
    // An absent Q Max falls back to the last entry of the reader's list, or to 15 when that list
    // is empty.
    const int max = rfid::siblingValue<IntElement>(children, qMaxName)
                        .value_or(possible.isEmpty() ? 15 : possible.last());
    co_await live.setQ(start, min, max);
}

rfid::ConfigElementPtr powerValues(const UhfReaderSettings& settings,
                                   const QPointer<UhfReader>& reader) {
    rfid::ConfigElementList children;
    const QList<int> power = settings.outputPower.value_or(QList<int>());
    for (qsizetype i = 0; i < power.size(); ++i) {
        // One power gives "Power", two give "Power Ant 1" and "Power Ant 2"; an unset outputPower
        // leaves the group without children.
        const QString name =
            power.size() < 2 ? QStringLiteral("Power") : QStringLiteral("Power Ant %1").arg(i + 1);
        auto child =
            element<IntElement>(inventoryOptions, name, power.at(i), groupWritesChild<int>());
        child->possibleValues = fixedValues(settings.possiblePowerValues);
        children.append(child);
    }
    return group(
        QStringLiteral("Power Values"), inventoryOptions, std::move(children),
        [reader](rfid::ConfigElementList edited) { return writePower(reader, std::move(edited)); },
        true);
}

rfid::ConfigElementPtr region(const UhfReaderSettings& settings,
                              const QPointer<UhfReader>& reader) {
    auto made = element<rfid::StringConfigElement>(
        inventoryOptions, QStringLiteral("Region"), settings.region,
        [reader](QString value) { return liveReader(reader).setRegion(std::move(value)); }, true);
    made->possibleValues = fixedValues(settings.possibleRegionValues);
    return made;
}

rfid::ConfigElementPtr qValue(const UhfReaderSettings& settings, const QPointer<UhfReader>& reader,
                              QStartChoice choice) {
    const QList<int>& qValues = settings.possibleQValues;
    auto start =
        element<IntElement>(inventoryOptions, qStartName, settings.qStart, groupWritesChild<int>());
    if (choice == QStartChoice::betweenMinAndMax) {
        // Computed from the siblings at each call, so the choices follow edits: Q Min 2 and Q Max
        // 6 offer 2 to 6, and a minimum above the maximum offers none.
        start->possibleValues = [](const rfid::ConfigElementList& siblings) {
            return integerRange(rfid::siblingValue<IntElement>(siblings, qMinName).value_or(0),
                                rfid::siblingValue<IntElement>(siblings, qMaxName).value_or(15));
        };
    } else {
        start->possibleValues = fixedValues(qValues);
    }
    auto min =
        element<IntElement>(inventoryOptions, qMinName, settings.qMin, groupWritesChild<int>());
    min->possibleValues = fixedValues(qValues);
    auto max =
        element<IntElement>(inventoryOptions, qMaxName, settings.qMax, groupWritesChild<int>());
    max->possibleValues = fixedValues(qValues);
    return group(
        QStringLiteral("Q Value"), inventoryOptions, {start, min, max},
        [reader](rfid::ConfigElementList edited) { return writeQ(reader, std::move(edited)); },
        true);
}

rfid::ConfigElementPtr muxSequence(const UhfReaderSettings& settings,
                                   const QPointer<UhfReader>& reader) {
    auto made = element<IntListElement>(
        antennaMux, QStringLiteral("Mux Sequence"), settings.muxAntenna,
        [reader](QList<int> value) { return liveReader(reader).setMuxAntenna(std::move(value)); },
        rfid::parseIntItem);
    // Antennas are numbered from 1: a count of 4 offers 1, 2, 3 and 4.
    made->possibleValues = fixedValues(integerRange(1, settings.antennaCount));
    return made;
}

}  // namespace

rfid::ConfigElementList uhfElements(UhfReader& reader, QStartChoice qStart) {
    const UhfReaderSettings& settings = reader.settings();
    const QPointer<UhfReader> weak(&reader);
    rfid::ConfigElementList elements;
    // A single possible value is no choice, so the group appears only from two upwards.
    if (settings.possiblePowerValues.size() >= 2) {
        elements.append(powerValues(settings, weak));
    }
    if (settings.possibleRegionValues.size() >= 2) {
        elements.append(region(settings, weak));
    }
    // Added without a condition, so the returned list is never empty.
    elements.append(qValue(settings, weak, qStart));
    if (settings.antennaCount > 1) {
        elements.append(muxSequence(settings, weak));
    }
    return elements;
}

}  // namespace tagbench::reader::config_tree

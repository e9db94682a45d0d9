/*
 * Builds the settings rows of a UHF AT reader by taking the plain UHF rows and appending its own.
 * Rows take their values from the reader's settings record when the list is built, and carry
 * setters that send edits back to the reader. Settings that the reader takes in one call sit in a
 * group: the group's setter receives all child rows, picks out their values by position or by
 * name, and writes them together. Setters hold the reader through a QPointer, so rows that outlive
 * it see a null pointer instead of a dangling one.
 */
#include "reader/config/config_tree_uhf_at.h"

#include <array>

#include "reader/config/config_tree_parts.h"
#include "reader/config/config_tree_uhf.h"
#include "reader/uhf/uhf_reader_at.h"

namespace tagbench::reader::config_tree {

namespace {

using BoolElement = rfid::BoolConfigElement;

// Multiplexer size on a port and the text offered for it; any other size reads "no".
struct MultiplexerSize {
    // The number as it stands in the settings record and as it is passed to setMultiplexer.
    int size;
    QLatin1String text;
};
// The first entry is the fallback of both lookups below, so "no" with size 0 has to stay in front.
// The order is also the order in which the texts are offered.
constexpr std::array multiplexerSizes{
    MultiplexerSize{0, QLatin1String("no")},
    MultiplexerSize{4, QLatin1String("4x")},
    MultiplexerSize{8, QLatin1String("8x")},
    MultiplexerSize{16, QLatin1String("16x")},
};

// A size outside the table, such as 2, is shown as "no". Because the group is written back from
// the texts, the next write then sends 0 for that port.
QString multiplexerText(int size) {
    for (const MultiplexerSize& entry : multiplexerSizes) {
        if (entry.size == size) {
            return entry.text;
        }
    }
    return multiplexerSizes.front().text;
}

// Inverse of multiplexerText: "8x" gives 8, and a text that is not in the table gives 0.
int multiplexerSize(const QString& text) {
    for (const MultiplexerSize& entry : multiplexerSizes) {
        if (entry.text == text) {
            return entry.size;
        }
    }
    return multiplexerSizes.front().size;
}

// These names are both the visible labels and the keys by which siblingValue finds a row, so a row
// and its lookup must share one constant. "Region" has to match the name uhfElements gives its
// row; otherwise rfMode works with the fallback region.
const QString regionName = QStringLiteral("Region");
const QString fastStartName = QStringLiteral("Fast Start");
const QString onlyNewTagsName = QStringLiteral("Only new Tags");
const QString fastIdName = QStringLiteral("Fast Id");
const QString tagFocusName = QStringLiteral("Tag Focus");
const QString highOnTagName = QStringLiteral("High on Tag");
const QString highOnTagPinName = QStringLiteral("High on Tag Pin");
const QString highOnTagDurationName = QStringLiteral("High on Tag Duration");
// Offered when the tree has no "Region" (single-region models) or it has no value.
const QString fallbackRegion = QStringLiteral("ETSI");
// Sent when the pin or duration row holds no value, because setHighOnTag takes all three settings
// at once.
constexpr int defaultHighOnTagPin = 1;
constexpr int defaultHighOnTagDuration = 100;

// Sizes are matched to ports by position alone, so the children must keep the order extMultiplexer
// gave them: rows "4x", "no", "16x" send 4, 0, 16. The parameters are taken by value because a
// coroutine keeps such copies in its frame while it is suspended.
QCoro::Task<void> writeMultiplexer(QPointer<UhfReaderAt> reader, rfid::ConfigElementList children) {
    QList<int> sizes;
    for (const rfid::ConfigElementPtr& child : children) {
        // A child of another type or without a value still adds a 0; skipping it would shift the
        // sizes of the ports behind it.
        const auto* port = dynamic_cast<const rfid::StringConfigElement*>(child.get());
        sizes.append(multiplexerSize(port && port->value ? *port->value : QString()));
    }
    co_await liveReader(reader).setMultiplexer(std::move(sizes));
}

// The switches are changed in the record itself, so the record shows them at once; RSSI and TID
// stay as they are, or start off when the switches were never read.
QCoro::Task<void> writeInventorySwitches(QPointer<UhfReaderAt> reader,
                                         rfid::ConfigElementList children) {
    // The reference is not used again after the co_await below, so this function does not touch
    // the reader once the write has been awaited.
    UhfReaderAt& live = liveReader(reader);
    const bool fastStart = rfid::siblingValue<BoolElement>(children, fastStartName).value_or(false);
    const bool onlyNew = rfid::siblingValue<BoolElement>(children, onlyNewTagsName).value_or(false);
    std::optional<rfid::UhfInvSettings>& switches = live.settings().inventorySettings;
    if (!switches) {
        // This fills the reader's own optional, not a copy, so the record counts as read from here
        // on.
        switches = rfid::UhfInvSettings{};
    }
    switches->ont = onlyNew;
    switches->fs = fastStart;
    co_await live.setInventorySettings(*switches);
}

// Both switches go out in one call, so editing one resends the other; a switch without a value is
// sent as off.
QCoro::Task<void> writeImpinj(QPointer<UhfReaderAt> reader, rfid::ConfigElementList children) {
    co_await liveReader(reader).setImpinjSettings(
        rfid::siblingValue<BoolElement>(children, fastIdName).value_or(false),
        rfid::siblingValue<BoolElement>(children, tagFocusName).value_or(false));
}

// Pin and duration are sent even while the function is off. With the switch on and both numbers
// absent, the call gets true, 1 and 100.
QCoro::Task<void> writeHighOnTag(QPointer<UhfReaderAt> reader, rfid::ConfigElementList children) {
    co_await liveReader(reader).setHighOnTag(
        rfid::siblingValue<BoolElement>(children, highOnTagName).value_or(false),
        rfid::siblingValue<IntElement>(children, highOnTagPinName).value_or(defaultHighOnTagPin),
        rfid::siblingValue<IntElement>(children, highOnTagDurationName)
            .value_or(defaultHighOnTagDuration));
}

// Adapts one of the write functions above to the setter type of a group. The lambda is no
// coroutine itself: it passes the QPointer by value into the frame of Write, so the running task
// does not depend on the lambda's capture staying alive.
template <auto Write>
rfid::ConfigElementGroup::Setter groupSetter(const QPointer<UhfReaderAt>& reader) {
    return
        [reader](rfid::ConfigElementList children) { return Write(reader, std::move(children)); };
}

// Makes one row for each size in the record, so sizes 4 and 0 give port 1 "4x" and port 2 "no". A
// multiplexer setting that was never read gives a group without rows.
rfid::ConfigElementPtr extMultiplexer(const UhfAtReaderSettings& settings,
                                      const QPointer<UhfReaderAt>& reader) {
    QStringList offered;
    for (const MultiplexerSize& entry : multiplexerSizes) {
        offered.append(entry.text);
    }
    rfid::ConfigElementList ports;
    const QList<int> sizes = settings.multiplexer.value_or(QList<int>());
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        // Labels count ports from 1 while the list counts from 0.
        auto port = element<rfid::StringConfigElement>(
            inventoryOptions, QStringLiteral("Ext. Multiplexer Port %1").arg(i + 1),
            multiplexerText(sizes.at(i)), groupWritesChild<QString>(), true);
        port->possibleValues = fixedValues(offered);
        ports.append(port);
    }
    return group(QStringLiteral("Ext. Multiplexer"), antennaMux, std::move(ports),
                 groupSetter<writeMultiplexer>(reader), true);
}

// The offered modes are worked out from the sibling rows on each request, so they follow the
// region chosen in the tree, not the one in force when the row was made.
rfid::ConfigElementPtr rfMode(const UhfAtReaderSettings& settings,
                              const QPointer<UhfReaderAt>& reader) {
    auto made = element<IntElement>(
        advancedSettings, QStringLiteral("Rf Mode"), settings.rfMode,
        [reader](int mode) { return liveReader(reader).setRfMode(mode); }, true);
    // The reader's current mode is always offered, even where the region does not list it.
    made->possibleValues = [reader,
                            current = settings.rfMode](const rfid::ConfigElementList& siblings) {
        // The request can come after the reader is gone; then the mode captured when the row was
        // built is the only one offered.
        QList<int> modes;
        if (reader) {
            modes = reader->settings().possibleRfModeValues(
                rfid::siblingValue<rfid::StringConfigElement>(siblings, regionName)
                    .value_or(fallbackRegion));
        }
        // The contains check avoids a duplicate: with modes 1 and 2, a current mode of 2 changes
        // nothing, while 5 gives 1, 2, 5.
        if (current && !modes.contains(*current)) {
            modes.append(*current);
        }
        return modes;
    };
    return made;
}

// Switches that were never read give rows without a value, which is different from "off"; they
// turn into off only when the group is written.
rfid::ConfigElementPtr inventorySwitches(const UhfAtReaderSettings& settings,
                                         const QPointer<UhfReaderAt>& reader) {
    const std::optional<rfid::UhfInvSettings>& switches = settings.inventorySettings;
    auto fastStart = element<BoolElement>(std::nullopt, fastStartName,
                                          switches ? std::optional(switches->fs) : std::nullopt,
                                          groupWritesChild<bool>());
    auto onlyNew = element<BoolElement>(std::nullopt, onlyNewTagsName,
                                        switches ? std::optional(switches->ont) : std::nullopt,
                                        groupWritesChild<bool>());
    return group(QStringLiteral("Inventory Settings"), advancedSettings, {fastStart, onlyNew},
                 groupSetter<writeInventorySwitches>(reader), false);
}

// Fast Id and Tag Focus share a group because setImpinjSettings takes both.
rfid::ConfigElementPtr impinjSwitches(const UhfAtReaderSettings& settings,
                                      const QPointer<UhfReaderAt>& reader) {
    auto fastId = element<BoolElement>(advancedSettings, fastIdName, settings.fastId,
                                       groupWritesChild<bool>());
    auto tagFocus = element<BoolElement>(advancedSettings, tagFocusName, settings.tagFocus,
                                         groupWritesChild<bool>());
    return group(QStringLiteral("Advanced Settings Group"), advancedSettings, {fastId, tagFocus},
                 groupSetter<writeImpinj>(reader), false);
}

// Unlike the RF modes, the session values are taken from the record once, when the row is built.
rfid::ConfigElementPtr session(const UhfAtReaderSettings& settings,
                               const QPointer<UhfReaderAt>& reader) {
    auto made = element<rfid::StringConfigElement>(
        advancedSettings, QStringLiteral("Session"), settings.session,
        [reader](QString value) { return liveReader(reader).setSession(std::move(value)); }, true);
    made->possibleValues = fixedValues(settings.possibleSessionValues);
    return made;
}

rfid::ConfigElementPtr highOnTag(const UhfAtReaderSettings& settings,
                                 const QPointer<UhfReaderAt>& reader) {
    // Pin and duration mean something only while the function is on.
    const auto whileOn = [](const rfid::ConfigElementList& siblings) {
        // An absent switch value counts as off, so pin and duration are then disabled.
        return rfid::siblingValue<BoolElement>(siblings, highOnTagName).value_or(false);
    };
    auto on = element<BoolElement>(advancedSettings, highOnTagName, settings.highOnTag,
                                   groupWritesChild<bool>());
    auto pin = element<IntElement>(advancedSettings, highOnTagPinName, settings.highOnTagPin,
                                   groupWritesChild<int>());
    pin->isEnabled = whileOn;
    auto duration = element<IntElement>(advancedSettings, highOnTagDurationName,
                                        settings.highOnTagDuration, groupWritesChild<int>());
    duration->isEnabled = whileOn;
    return group(QStringLiteral("High on Tag Group"), advancedSettings, {on, pin, duration},
                 groupSetter<writeHighOnTag>(reader), true);
}

}  // namespace

// The multiplexer and high-on-tag rows appear only for readers with outputs; the other rows are
// added for all models. The row order is the order of the appends.
rfid::ConfigElementList uhfAtElements(UhfReaderAt& reader) {
    const UhfAtReaderSettings& settings = reader.settings();
    const QPointer<UhfReaderAt> weak(&reader);
    // The plain rows come first and bring the "Region" row that rfMode looks up among its
    // siblings.
    rfid::ConfigElementList elements = uhfElements(reader, QStartChoice::betweenMinAndMax);
    if (settings.hasOutputs()) {
        elements.append(extMultiplexer(settings, weak));
    }
    elements.append(rfMode(settings, weak));
    elements.append(inventorySwitches(settings, weak));
    elements.append(impinjSwitches(settings, weak));
    elements.append(session(settings, weak));
    if (settings.hasOutputs()) {
        elements.append(highOnTag(settings, weak));
    }
    return elements;
}

}  // namespace tagbench::reader::config_tree

#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <concepts>
#include <cstddef>
#include <memory>

#include "reader/hf/hf_reader_ascii.h"
#include "reader/hf/hf_reader_at.h"
#include "reader/models/reader_model.h"
#include "reader/settings/hf_ascii_reader_settings.h"
#include "reader/settings/hf_at_reader_settings.h"
#include "reader/settings/uhf_ascii_reader_settings.h"
#include "reader/settings/uhf_at_reader_settings.h"
#include "reader/uhf/uhf_reader_ascii.h"
#include "reader/uhf/uhf_reader_at.h"

namespace tagbench::reader {

// The general template has no body, so a new ReaderFamily value fails to compile in the classes
// below until it gets a specialization here.
template <ReaderFamily family>
struct FamilyClasses;
template <>
struct FamilyClasses<ReaderFamily::uhfAt> {
    using Reader = UhfReaderAt;
    using Settings = UhfAtReaderSettings;
};
template <>
struct FamilyClasses<ReaderFamily::uhfAscii> {
    using Reader = UhfReaderAscii;
    using Settings = UhfAsciiReaderSettings;
};
template <>
struct FamilyClasses<ReaderFamily::hfAt> {
    using Reader = HfReaderAt;
    using Settings = HfAtReaderSettings;
};
template <>
struct FamilyClasses<ReaderFamily::hfAscii> {
    using Reader = HfReaderAscii;
    using Settings = HfAsciiReaderSettings;
};

// Constructor arguments of a UHF model's settings record.
QList<int> modelPowerValues(const ReaderModel& model);
QStringList modelRegionValues(const ReaderModel& model);

// The settings record of one catalogue model: its family's record with the model's capabilities.
template <std::size_t row>
class CatalogueReaderSettings final : public FamilyClasses<readerModels[row].family>::Settings {
    using Base = typename FamilyClasses<readerModels[row].family>::Settings;

public:
    // Chosen when the family's record derives from UhfReaderSettings. Calling model() before the
    // base exists is allowed because it is static. For KESTRELMX the base receives the powers 0 to
    // 9 and the regions ETSI and FCC.
    CatalogueReaderSettings() requires std::derived_from<Base, UhfReaderSettings>
        : Base(modelPowerValues(model()), modelRegionValues(model())) {}
    // Other families need no lists, so their record is default constructed.
    CatalogueReaderSettings() requires(!std::derived_from<Base, UhfReaderSettings>) = default;

    static constexpr const ReaderModel& model() { return readerModels[row]; }

    bool hasBeeper() const override { return model().hasBeeper; }
    bool hasOutputs() const override { return model().pins > 0; }
    bool hasInputs() const override { return model().pins > 0; }
    int modelAntennas() const override { return model().antennas; }
    int modelPins() const override { return model().pins; }

    static_assert(readerModels[row].antennas <= ReaderSettings::kMostAntennas &&
                  readerModels[row].pins <= ReaderSettings::kMostPins);
};

// The reader of one catalogue model: its family's reader over the model's settings record.
template <std::size_t row>
class CatalogueReader final : public FamilyClasses<readerModels[row].family>::Reader {
    using Base = typename FamilyClasses<readerModels[row].family>::Reader;

public:
    using Settings = CatalogueReaderSettings<row>;

    explicit CatalogueReader(device::CommInterface* transport, QObject* parent = nullptr)
        : Base(transport, std::make_unique<Settings>(), parent) {}

    static constexpr const ReaderModel& model() { return readerModels[row]; }
};

}  // namespace tagbench::reader

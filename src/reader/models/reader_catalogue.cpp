/*
 * Looks up a catalogue row by hardware name at run time and creates the reader class compiled for
 * that row. The position of the found model selects its entry in a table of factories, which is
 * why both arrays must keep the same order. The power and region lists for the settings
 * constructors are built here too.
 */
#include "reader/models/reader_catalogue.h"

#include <QLatin1String>
#include <array>
#include <utility>

#include "reader/models/catalogue_reader.h"

namespace tagbench::reader {

namespace {

using ReaderFactory = std::unique_ptr<Reader> (*)(device::CommInterface* transport);

template <std::size_t row>
std::unique_ptr<Reader> makeReader(device::CommInterface* transport) {
    return std::make_unique<CatalogueReader<row>>(transport);
}

// One factory per row of the catalogue, in the same order.
constexpr auto readerFactories = []<std::size_t... rows>(std::index_sequence<rows...>) {
    return std::array<ReaderFactory, sizeof...(rows)>{&makeReader<rows>...};
}
(std::make_index_sequence<readerModels.size()>{});

// Wraps the characters without copying them, so the text must outlive the result.
QLatin1String latin1(std::string_view text) {
    return QLatin1String(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QList<int> modelPowerValues(const ReaderModel& model) {
    QList<int> values;
    // The upper bound is included: a maxPower of 9 gives ten values, 0 to 9.
    for (int power = 0; power <= model.maxPower; ++power) {
        values.append(power);
    }
    return values;
}

QStringList modelRegionValues(const ReaderModel& model) {
    switch (model.regions) {
        case RegionChoice::etsiAndFcc:
            return {QStringLiteral("ETSI"), QStringLiteral("FCC")};
        case RegionChoice::etsiOnly:
            return {QStringLiteral("ETSI")};
        case RegionChoice::fccOnly:
            return {QStringLiteral("FCC")};
        case RegionChoice::none:
            break;
    }
    return {};
}

const ReaderModel* findReaderModel(const QString& hardwareName) {
    // Only the wanted name is converted, so catalogue names must be upper case already. Thus
    // vxg2_e finds VXG2_E.
    const QString wanted = hardwareName.toUpper();
    for (const ReaderModel& model : readerModels) {
        if (wanted == latin1(model.hardwareName)) {
            return &model;
        }
    }
    return nullptr;
}

std::unique_ptr<Reader> getReaderImplementationByName(device::CommInterface* transport,
                                                      const QString& hardwareName) {
    const ReaderModel* model = findReaderModel(hardwareName);
    if (!model) {
        return nullptr;
    }
    // Subtracting the start of the array gives the row: VXG2 is the eighth entry, so the result is
    // 7 and makeReader<7> runs.
    return readerFactories[static_cast<std::size_t>(model - readerModels.data())](transport);
}

}  // namespace tagbench::reader

/*
 * Fills the scheme and filter drop-downs and reads the choice back from them. Each entry carries
 * its value as item data, so the readers do not depend on the displayed text or on the entry's
 * position.
 */
#include "ui/commission/epc_boxes.h"

#include <QComboBox>

#include "rfid/epc_schemes.h"

namespace tagbench::ui {

namespace {

constexpr int kFilterValues = 1 << rfid::epc::kFilterBits;
// Lies outside the filter values, which start at 0, so "Default" cannot be confused with filter 0;
// chosenFilter turns it into an empty optional.
constexpr int kNoFilter = -1;

}  // namespace

QComboBox* schemeBox(bool withDefault, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setAccessibleName(QStringLiteral("Scheme"));
    if (withDefault) {
        box->addItem(QStringLiteral("Default"), QString());
    }
    for (const rfid::epc::Scheme& scheme : rfid::epc::schemes()) {
        box->addItem(QString(scheme.name), QString(scheme.name));
    }
    return box;
}

QComboBox* filterBox(QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setAccessibleName(QStringLiteral("Filter"));
    box->addItem(QStringLiteral("Default"), kNoFilter);
    for (int value = 0; value < kFilterValues; ++value) {
        box->addItem(QString::number(value), value);
    }
    return box;
}

QString chosenScheme(const QComboBox* box) {
    return box->currentData().toString();
}

std::optional<int> chosenFilter(const QComboBox* box) {
    const int value = box->currentData().toInt();
    return value == kNoFilter ? std::nullopt : std::optional<int>(value);
}

}  // namespace tagbench::ui

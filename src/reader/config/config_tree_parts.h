#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "reader/reader_exceptions.h"
#include "rfid/bool_config_element.h"
#include "rfid/config_element_group.h"
#include "rfid/list_config_element.h"
#include "rfid/num_config_element.h"
#include "rfid/string_config_element.h"

// Building blocks shared by the configuration trees.
namespace tagbench::reader::config_tree {

using IntElement = rfid::NumConfigElement<int>;
using IntListElement = rfid::ListConfigElement<int>;

inline const QString inventoryOptions = QStringLiteral("Inventory Options");
inline const QString antennaMux = QStringLiteral("Antenna/Mux");
inline const QString advancedSettings = QStringLiteral("Advanced Settings");

// Elements outlive the dialog that shows them and may outlive the reader they write to (a
// disconnect while the dialog is open). Setters therefore hold the reader weakly and fail with a
// reader error instead of touching a reader that is gone.
template <typename R>
R& liveReader(const QPointer<R>& reader) {
    if (!reader) {
        throw ReaderException(QStringLiteral("The reader is no longer connected"));
    }
    return *reader;
}

// Children of a group are written by the group's setter; their own setters do nothing.
template <typename V>
std::function<QCoro::Task<void>(V)> groupWritesChild() {
    return [](V) -> QCoro::Task<void> { co_return; };
}

// The integers from `first` to `last`, both included; empty when first is above last.
inline QList<int> integerRange(int first, int last) {
    QList<int> values;
    for (int value = first; value <= last; ++value) {
        values.append(value);
    }
    return values;
}

template <typename E, typename... Args>
std::shared_ptr<E> element(std::optional<QString> category, Args&&... args) {
    auto made = std::make_shared<E>(std::forward<Args>(args)...);
    made->category = std::move(category);
    return made;
}

inline std::shared_ptr<rfid::ConfigElementGroup> group(const QString& name,
                                                       std::optional<QString> category,
                                                       rfid::ConfigElementList children,
                                                       rfid::ConfigElementGroup::Setter setter,
                                                       bool withDividers) {
    return element<rfid::ConfigElementGroup>(std::move(category), name, std::move(children),
                                             std::move(setter), withDividers);
}

// Fixed possible values, independent of the siblings.
template <typename I>
std::function<QList<I>(const rfid::ConfigElementList&)> fixedValues(QList<I> values) {
    return [values = std::move(values)](const rfid::ConfigElementList&) { return values; };
}

}  // namespace tagbench::reader::config_tree

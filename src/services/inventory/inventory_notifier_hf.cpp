// HF rows: the tag types of the tags in range, and selecting the selected row's tag.

#include <QPointer>

#include "rfid/hf_inventory_result.h"
#include "rfid/tagbench_error.h"
#include "services/inventory/inventory_notifier.h"

namespace tagbench::services {

namespace {

// Supplies the UID for failure texts. The cast gives null for a null row as well as for one of
// another kind, and both yield an empty string.
QString uidOf(const rfid::InventoryResultPtr& row) {
    const auto* hfRow = dynamic_cast<const rfid::HfInventoryResult*>(row.get());
    return hfRow ? hfRow->tag.uid : QString();
}

}  // namespace

// Fetches a map from UID to tag type in one reader call, then writes the types into the existing
// row objects, so that whoever holds a row sees its new type.
QCoro::Task<void> InventoryNotifier::detectHFTagTypes() {
    const QString failure = QStringLiteral("Failed to set reader mode");
    const std::shared_ptr<reader::Reader> reader = m_report.currentReader();
    if (!reader) {
        m_report.reportMissingReader(failure);
        co_return;
    }
    if (!reader->offers(reader::ReaderFeature::tagTypes)) {
        m_report.fail(failure, QStringLiteral("Tag types need an HF reader"));
        co_return;
    }
    // Tested after the wait on both the normal and the failure path, because the members used
    // there go with the notifier.
    const QPointer<InventoryNotifier> alive(this);
    try {
        const QHash<QString, rfid::TagType> types = co_await reader->detectTagTypes();
        if (!alive) {
            co_return;  // the program is closing
        }
        // Accepts a null row, which the cast turns into null, so it can be called with no
        // selection.
        auto retype = [&types](const rfid::InventoryResultPtr& row) {
            if (auto* hfRow = dynamic_cast<rfid::HfInventoryResult*>(row.get())) {
                // A UID missing from the map reads as unknown, and unknown is never written: a row
                // typed earlier keeps its type when its tag is not found this time.
                const rfid::TagType type = types.value(hfRow->tag.uid, rfid::TagType::unknown);
                if (type != rfid::TagType::unknown) {
                    hfRow->tag.tagType = type;
                }
            }
        };
        for (const rfid::InventoryResultPtr& row : m_results.rows()) {
            retype(row);
        }
        // The rows were altered directly, not through the list, so the list must be told for the
        // views that follow its changes.
        m_results.markAllChanged();
        // The selected row may be one that is no longer listed.
        retype(m_selectedResult);
        emit changed();
    } catch (...) {
        if (!alive) {
            co_return;
        }
        m_report.fail(failure, std::current_exception());
    }
}

QCoro::Task<void> InventoryNotifier::selectHfTag() {
    const std::shared_ptr<reader::Reader> reader = m_report.currentReader();
    if (!reader || !reader->offers(reader::ReaderFeature::tagTypes)) {
        co_return;
    }
    // A copy, because m_selectedResult may be reset or replaced during the wait. It keeps the row
    // alive, and the failure text names the tag that was asked for.
    const rfid::InventoryResultPtr selected = m_selectedResult;
    const QPointer<InventoryNotifier> alive(this);
    try {
        const auto* row = dynamic_cast<const rfid::HfInventoryResult*>(selected.get());
        if (!row) {
            // Caught just below, so a missing or non-HF selection is reported the same way as a
            // reader failure.
            throw rfid::TagbenchError(QStringLiteral("no HF row is selected"));
        }
        co_await reader->selectTag(row->tag);
    } catch (...) {
        if (!alive) {
            co_return;  // the program is closing
        }
        m_report.fail(QStringLiteral("Failed to selected tag ") + uidOf(selected),
                      std::current_exception());
    }
}

// Needs no selected row: deselectTag takes no tag, and the selection is read only for the failure
// text, as it stands after the wait.
QCoro::Task<void> InventoryNotifier::deselectHfTag() {
    const std::shared_ptr<reader::Reader> reader = m_report.currentReader();
    if (!reader || !reader->offers(reader::ReaderFeature::tagTypes)) {
        co_return;
    }
    const QPointer<InventoryNotifier> alive(this);
    try {
        co_await reader->deselectTag();
    } catch (...) {
        if (!alive) {
            co_return;  // the program is closing
        }
        m_report.fail(QStringLiteral("Failed to selected tag ") + uidOf(m_selectedResult),
                      std::current_exception());
    }
}

}  // namespace tagbench::services

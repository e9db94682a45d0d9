#pragma once

// What the tag operation tests share: a context whose reader and selected row a test sets, the
// operator messages as text, and short text forms of the operations' results so that tables of
// cases can state them.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

#include "rfid/enum_table.h"
#include "rfid/hf_tag_records.h"
#include "rfid/uhf_inventory_result.h"
#include "services/frame/snack_bar_state_notifier.h"
#include "services/tag_operations/tag_operation_context.h"
#include "support/recording_message_area.h"

namespace tagbench::test {

inline QString shown(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
inline QString shown(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}
inline QString shown(const QStringList& texts) {
    return QLatin1Char('[') + texts.join(QLatin1Char(',')) + QLatin1Char(']');
}
inline QString shown(const rfid::MfcValueBlock& block) {
    return QStringLiteral("(%1,%2)").arg(block.value).arg(block.address);
}
inline QString shown(const rfid::MfcAccessBits& bits) {
    return QStringLiteral("(%1,%2,%3)").arg(shown(bits.c1), shown(bits.c2), shown(bits.c3));
}
inline QString shown(const rfid::NtagAccessConfiguration& c) {
    return QStringLiteral("(%1,%2,%3)").arg(c.page).arg(shown(c.readProtection)).arg(c.authLimit);
}
inline QString shown(const rfid::NtagMirrorConfiguration& c) {
    return QStringLiteral("(%1,%2,%3)").arg(rfid::enumName(c.mode)).arg(c.page).arg(c.byte);
}
inline QString shown(const rfid::NtagCounterConfiguration& c) {
    return QStringLiteral("(%1,%2)").arg(shown(c.enabled), shown(c.passwordProtected));
}
template <typename T>
QString shown(const std::optional<T>& value) {
    return value ? shown(*value) : QStringLiteral("absent");
}

// An operation of a service, run to its end, with its result in text form ("done" for
// operations without a result).
template <typename Service>
using Operation = std::function<QCoro::Task<QString>(Service&)>;

template <typename Service, typename Call>
Operation<Service> operation(Call call) {
    return [call](Service& service) -> QCoro::Task<QString> {
        using Result = typename std::invoke_result_t<Call, Service&>::value_type;
        if constexpr (std::is_void_v<Result>) {
            co_await call(service);
            co_return QStringLiteral("done");
        } else {
            const Result result = co_await call(service);
            co_return shown(result);
        }
    };
}

// The context of the operations under test. The reader and the row are whatever the test sets;
// EPC changes are recorded and applied to the row, as the inventory service would.
class TagOperationHarness {
public:
    TagOperationHarness() : m_area(m_snackBar) {}

    services::TagOperationContext context() {
        return {
            .reader = [this] { return reader; },
            .selectedResult = [this] { return selected; },
            .changeEpc =
                [this](const std::shared_ptr<rfid::UhfInventoryResult>& row, const QString& epc) {
                    epcChanges.append({row, epc});
                    row->tag.epc = epc;
                },
            .snackBar = &m_snackBar,
        };
    }

    // A reader the test owns, handed out without ownership.
    template <typename R>
    static std::shared_ptr<reader::Reader> borrowed(R& reader) {
        return std::shared_ptr<reader::Reader>(std::shared_ptr<reader::Reader>(), &reader);
    }

    // "error: text" or "info: text", in the order shown.
    QStringList messages() const {
        QStringList texts;
        for (const services::OperatorMessage& message : m_area.messages) {
            texts << (message.kind == services::OperatorMessage::Kind::error
                          ? QStringLiteral("error: ")
                          : QStringLiteral("info: ")) +
                         message.text;
        }
        return texts;
    }

    std::shared_ptr<reader::Reader> reader;
    rfid::InventoryResultPtr selected;
    QList<std::pair<std::shared_ptr<rfid::UhfInventoryResult>, QString>> epcChanges;

private:
    services::SnackBarStateNotifier m_snackBar;
    RecordingMessageArea m_area;
};

}  // namespace tagbench::test

/*
 * Gives inventory tests a real notifier and real readers, while the link, the connection state and
 * the configuration stay in the test's hands. A test picks a reader, scripts its answers and then
 * drives the notifier. A command written by the reader makes the fake transport emit a signal, on
 * which ScriptedReader looks up the answer and injects it as incoming bytes. The notifier reaches
 * the reader and the settings through functions that look at the fixture on each call, so a test
 * can change them midway. The outcome is read back from the table rows and the recorded messages.
 */
#pragma once

// An inventory service over readers on scripted transports, with a connector whose state the
// test sets and a configuration service stand-in.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "reader/hf/hf_reader_at.h"
#include "reader/settings/uhf_ascii_reader_settings.h"
#include "reader/uhf/uhf_reader_ascii.h"
#include "reader/uhf/uhf_reader_at.h"
#include "services/connection/device_connector.h"
#include "services/frame/application_directory_notifier.h"
#include "services/frame/logging_notifier.h"
#include "services/frame/snack_bar_state_notifier.h"
#include "services/inventory/inventory_notifier.h"
#include "support/fake_transport.h"
#include "support/qstring_printer.h"
#include "support/recording_message_area.h"

namespace tagbench::test {

// Reader lines as they travel: each ends in CR LF.
inline QByteArray replyLines(const QStringList& texts) {
    QByteArray bytes;
    for (const QString& text : texts) {
        bytes += text.toLatin1() + "\r\n";
    }
    return bytes;
}

class FakeConnector final : public services::DeviceConnector {
public:
    // Connecting and disconnecting finish at once and leave the state alone; only setState changes
    // it.
    QCoro::Task<void> connect() override { co_return; }
    QCoro::Task<void> disconnect(bool) override { co_return; }
    // The signal is emitted even when the state is the same as before.
    void setState(services::DeviceConnectionState state) {
        m_connectionState = state;
        emit changed();
    }
    // The connector notifies for other reasons too (identification, settings).
    void notifyUnchanged() { emit changed(); }
};

// A reader over a transport that answers each command from a script, from the event loop as a
// real link would. A command with several queued answers takes them in turn and then keeps
// the last; an unscripted command is left unanswered.
class ScriptedReader {
public:
    enum class Kind { uhfAt, uhfAscii, hfAt };

    explicit ScriptedReader(Kind kind) {
        switch (kind) {
            case Kind::uhfAt:
                reader = std::make_shared<reader::UhfReaderAt>(
                    &transport, std::make_unique<reader::UhfAtReaderSettings>());
                break;
            case Kind::uhfAscii:
                reader = std::make_shared<reader::UhfReaderAscii>(
                    &transport, std::make_unique<reader::UhfAsciiReaderSettings>(
                                    QList<int>{0, 1, 2}, QStringList{"ETSI"}));
                break;
            case Kind::hfAt:
                reader = std::make_shared<reader::HfReaderAt>(
                    &transport, std::make_unique<reader::HfAtReaderSettings>());
                break;
        }
        // The reader connects before the script is hooked up, so nothing it may write while
        // connecting is answered from the script.
        EXPECT_TRUE(QCoro::waitFor(reader->connect()));
        // The queued connection delivers the answer on a later turn of the event loop, after the
        // write has returned. A direct one would feed the reader its answer while it is still
        // sending.
        QObject::connect(
            &transport, &FakeTransport::written, &transport,
            [this](const QByteArray& bytes) {
                // The last byte is the command's terminator; without it the text matches the keys
                // given to on().
                const QString command = QString::fromLatin1(bytes).chopped(1);
                auto it = script.find(command);
                if (it == script.end() || it->isEmpty()) {
                    return;
                }
                // With two answers queued, the first command takes the first one and leaves the
                // second, which then serves all later commands. Taking the last one too would
                // leave the command unanswered from then on.
                const QByteArray reply = it->size() > 1 ? it->takeFirst() : it->first();
                transport.inject(reply);
            },
            Qt::QueuedConnection);
    }

    void on(const QString& command, const QStringList& replyTexts) {
        // Each call adds one answer holding all its lines, so {"+INVS: 0,0,0,0", "OK"} arrives in
        // one piece. A second call for the same command queues the next answer.
        script[command].append(replyLines(replyTexts));
    }

    // Lines the reader sends on its own.
    void feed(const QStringList& texts) { transport.inject(replyLines(texts)); }

    QStringList sent() const {
        QStringList commands;
        for (const QByteArray& bytes : transport.writes()) {
            commands << QString::fromLatin1(bytes).chopped(1);
        }
        return commands;
    }

    // Declared before the reader, which holds its address, so that it is destroyed after it.
    FakeTransport transport;
    std::shared_ptr<reader::Reader> reader;
    QHash<QString, QList<QByteArray>> script;
};

class InventoryNotifierFixture : public ::testing::Test {
protected:
    // Called from the initializer of notifier, the last member, so everything whose address is
    // taken here already exists.
    services::InventoryNotifier::Services services() {
        services::InventoryNotifier::Services s;
        s.connector = &connector;
        // Gives null until useReader has been called. The link is looked up each time, so a reader
        // swapped in later is found without a new notifier.
        s.reader = [this] { return link ? link->reader : nullptr; };
        s.hardwareName = [] { return QStringLiteral("KESTREL_LR"); };
        // The coroutine reaches the fixture through the lambda object, so the stored function has
        // to outlive a load in progress.
        s.loadReaderConfig = [this]() -> QCoro::Task<void> {
            // Counted before the wait, so a test can see that a load has begun while onConfigLoad
            // still holds it up. With onConfigLoad unset the load finishes at once.
            ++configLoads;
            if (onConfigLoad) {
                co_await onConfigLoad();
            }
        };
        s.antennaCount = [this] { return antennaCount; };
        s.invSettings = [this] { return invSettings; };
        s.snackBar = &snackBar;
        s.log = &log;
        s.applicationDirectory = &applicationDirectory;
        return s;
    }

    ScriptedReader& useReader(ScriptedReader::Kind kind) {
        // A second call replaces the link and destroys the earlier one, so references returned
        // before are no longer valid.
        link = std::make_unique<ScriptedReader>(kind);
        return *link;
    }

    ScriptedReader& uhfReader() {
        ScriptedReader& r = useReader(ScriptedReader::Kind::uhfAt);
        // This is the only answer queued, so it is repeated for every such query unless the test
        // adds more.
        r.on("AT+INVS?", {"+INVS: 0,0,0,0", "OK"});
        return r;
    }

    QStringList errors() const { return messages.errorTexts(); }
    QStringList infos() const {
        QStringList texts;
        for (const services::OperatorMessage& m : messages.messages) {
            if (m.kind == services::OperatorMessage::Kind::info) {
                texts << m.text;
            }
        }
        return texts;
    }

    // "key xcount" per row, in table order.
    QStringList rows() const {
        QStringList texts;
        for (const rfid::InventoryResultPtr& row : notifier.results()) {
            // A tag with the key E200 read 14 times gives "E200 x14".
            texts << row->tagKey() + " x" + QString::number(row->count);
        }
        return texts;
    }

    QStringList headerNames(const QList<rfid::TableHeaderElementPtr>& headers) const {
        QStringList names;
        for (const rfid::TableHeaderElementPtr& header : headers) {
            names << header->name;
        }
        return names;
    }

    FakeConnector connector;
    services::SnackBarStateNotifier snackBar;
    RecordingMessageArea messages{snackBar};
    services::LoggingNotifier log;
    services::ApplicationDirectoryNotifier applicationDirectory;
    std::unique_ptr<ScriptedReader> link;
    int configLoads = 0;
    std::function<QCoro::Task<void>()> onConfigLoad;
    int antennaCount = 1;
    // Empty unless a test sets it, so the notifier starts without inventory settings.
    std::optional<rfid::UhfInvSettings> invSettings;
    // Declared last: it goes first, before the things it uses.
    services::InventoryNotifier notifier{services()};
};

}  // namespace tagbench::test

/*
 * Drives the protocol log with sent and received lines, directly or through a LineTap, and reads
 * it back by entry number. Numbers run from firstNumber() up to but not including endNumber() and
 * keep counting when old entries are dropped. Streamed lines of one second and one prefix grow a
 * single counted entry, so a reader also asks takeChangedFrom() for entries that grew after it
 * read them.
 */
#include <gtest/gtest.h>
#include <QDateTime>
#include <QSignalSpy>

#include "device/line_tap.h"
#include "services/console/protocol_log.h"
#include "support/qstring_printer.h"

namespace tagbench {
namespace {

QStringList texts(const services::ProtocolLog& log) {
    QStringList lines;
    for (qint64 n = log.firstNumber(); n < log.endNumber(); ++n) {
        const services::ProtocolLog::Entry& entry = log.entry(n);
        lines << (entry.direction == services::ProtocolLog::Direction::sent
                      ? QStringLiteral("tx ")
                      : QStringLiteral("rx ")) +
                     services::ProtocolLog::countedText(entry);
    }
    return lines;
}

TEST(ProtocolLogTest, KeepsSentAndReceivedLinesInOrder) {
    device::LineTap tap;
    services::ProtocolLog log;
    log.attach(&tap);
    tap.noteSent(QStringLiteral("AT+INVS?"));
    tap.noteReceived(QStringLiteral("+INVS: 1,0,0"));
    tap.noteReceived(QString());
    tap.noteReceived(QStringLiteral("OK"));
    EXPECT_EQ(texts(log),
              (QStringList{QStringLiteral("tx AT+INVS?"), QStringLiteral("rx +INVS: 1,0,0"),
                           QStringLiteral("rx "), QStringLiteral("rx OK")}));
}

TEST(ProtocolLogTest, StreamedLinesOfOneSecondBecomeOneCountedEntryPerPrefix) {
    services::ProtocolLog log;
    log.addSent(QStringLiteral("AT+CINV"));
    // All within one second: the test repeats when a second boundary fell in between.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Clearing also removes the sent AT+CINV and whatever an earlier attempt left, so the
        // expected list holds no tx entry.
        log.clear();
        const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000;
        for (int i = 0; i < 500; ++i) {
            log.addReceived(QStringLiteral("+CINV: E200%1").arg(i));
            log.addReceived(QStringLiteral("+CMINV: E200%1").arg(i));
            // Counted under +CINV, hence 500 + 500 = 1000 in the first entry, while +CMINV keeps
            // its own 500.
            log.addReceived(QStringLiteral("+CINVR: E200%1").arg(i));
        }
        log.addReceived(QStringLiteral("+HBT"));
        if (QDateTime::currentMSecsSinceEpoch() / 1000 != second) {
            continue;
        }
        EXPECT_EQ(texts(log), (QStringList{QStringLiteral("rx +CINV lines: 1000 in this second"),
                                           QStringLiteral("rx +CMINV lines: 500 in this second"),
                                           QStringLiteral("rx +HBT")}));
        return;
    }
    FAIL() << "no attempt stayed within one second";
}

TEST(ProtocolLogTest, TellsOnceUntilReadAndNamesTheGrownEntries) {
    services::ProtocolLog log;
    QSignalSpy dirty(&log, &services::ProtocolLog::dirty);
    log.addSent(QStringLiteral("AT+CINV"));
    log.addReceived(QStringLiteral("+CINV: E2001"));
    EXPECT_EQ(dirty.count(), 1);
    // Entries that are merely new are not reported as changed; the end number means that nothing
    // read before has grown. After this call the next change emits dirty again.
    EXPECT_EQ(log.takeChangedFrom(), log.endNumber());
    log.addReceived(QStringLiteral("+CINV: E2002"));
    EXPECT_EQ(dirty.count(), 2);
    // If a second boundary fell between the two lines, the later one became entry 2 instead and
    // nothing grew, so entry 1 is expected only here.
    if (log.endNumber() == 2) {  // the same second: the counted entry grew
        EXPECT_EQ(log.takeChangedFrom(), 1);
    }
    EXPECT_EQ(log.takeChangedFrom(), log.endNumber());
}

TEST(ProtocolLogTest, DropsTheOldestBeyondItsCapacityAndKeepsNumbering) {
    services::ProtocolLog log(3);
    for (int i = 0; i < 5; ++i) {
        log.addSent(QStringLiteral("AT+%1").arg(i));
    }
    // Five entries got the numbers 0 to 4; with room for three, 0 and 1 are gone.
    EXPECT_EQ(log.firstNumber(), 2);
    EXPECT_EQ(log.endNumber(), 5);
    EXPECT_EQ(texts(log), (QStringList{QStringLiteral("tx AT+2"), QStringLiteral("tx AT+3"),
                                       QStringLiteral("tx AT+4")}));
    log.clear();
    EXPECT_EQ(log.firstNumber(), log.endNumber());
    log.addReceived(QStringLiteral("+CINV: E2001"));
    EXPECT_EQ(texts(log), QStringList{QStringLiteral("rx +CINV lines: 1 in this second")});
}

TEST(ProtocolLogTest, FormatsTimeToTheMillisecondAndDirection) {
    // The time is built from local time and printed as local time, so the expected text does not
    // name a time zone. The 45 milliseconds must be padded to 045.
    services::ProtocolLog::Entry entry{
        QDateTime(QDate(2026, 12, 14), QTime(14, 2, 3, 45)).toMSecsSinceEpoch(),
        services::ProtocolLog::Direction::sent, QStringLiteral("AT+INV"), 0};
    EXPECT_EQ(services::ProtocolLog::format(entry), QStringLiteral("14:02:03.045  tx  AT+INV"));
}

}  // namespace
}  // namespace tagbench

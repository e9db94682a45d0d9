/*
 * Rewrites a tag's EPC through the reader in up to three steps, each giving an empty text or the
 * reason it failed. programEpc runs them in order: writeEpc stores the EPC and, for a new length,
 * the PC word; verify reads it back; secure sets the password and lock. A later step runs only
 * while the problem text is empty, and from verify on the tag is addressed by its new EPC. The
 * steps turn exceptions into text, which the caller gets in the outcome beside two timings.
 */
#include "services/commission/epc_programming.h"

#include <chrono>

#include "reader/uhf_reader.h"
#include "rfid/hex_string.h"
#include "rfid/membank.h"
#include "rfid/tagbench_error.h"

namespace tagbench::services {

namespace {

const QString kFactoryAccessPassword = QStringLiteral("00000000");
constexpr int kHexPerWord = 4;
// The length bits are the top five of the PC word.
constexpr unsigned kLengthShift = 11;
constexpr unsigned kBelowLength = 0x07FF;

// The one tag a command addressed; anything else is an error text.
QString singleResult(const QList<rfid::UhfRwResult>& results, const QString& what) {
    if (results.size() != 1) {
        return QStringLiteral("%1 reached %2 tags, not one").arg(what).arg(results.size());
    }
    if (!results[0].ok) {
        return QStringLiteral("%1 failed on tag %2").arg(what, results[0].epc);
    }
    return QString();
}

// The EPC, and the PC word's length bits when the length changes; an empty text or the error.
QCoro::Task<QString> writeEpc(std::shared_ptr<reader::UhfReader> reader, QString oldEpc,
                              QString epc) {
    const int oldWords = static_cast<int>(oldEpc.size()) / kHexPerWord;
    const int words = static_cast<int>(epc.size()) / kHexPerWord;
    try {
        unsigned pc = 0;
        // The PC word is read before the EPC is written, while the tag still answers to oldEpc.
        // With an equal length pc stays 0 and is not used.
        if (oldWords != words) {
            const QList<rfid::UhfRwResult> read = co_await reader->readPcWord(oldEpc);
            QString problem = singleResult(read, QStringLiteral("Reading the PC word"));
            if (problem.isEmpty() && read[0].data.size() != 2) {
                problem = QStringLiteral("The PC word read back has %1 bytes, not 2")
                              .arg(read[0].data.size());
            }
            if (!problem.isEmpty()) {
                co_return problem;
            }
            // High byte first. The casts stop a byte of 0x80 or more from being sign-extended into
            // the upper bits where char is signed.
            pc = (static_cast<unsigned char>(read[0].data[0]) << 8) |
                 static_cast<unsigned char>(read[0].data[1]);
        }
        const QList<rfid::UhfRwResult> written =
            co_await reader->write(rfid::protocolWord(rfid::Membank::epc), 0, epc, oldEpc);
        const QString problem = singleResult(written, QStringLiteral("Writing the EPC"));
        if (!problem.isEmpty() || oldWords == words) {
            co_return problem;
        }
        // Until the length bits change, the tag shows the new EPC cut to, or filled up to, its
        // old length; the shorter of the two addresses it either way.
        const QString mask = epc.left(qMin(oldWords, words) * kHexPerWord);
        // The low eleven bits are kept. From 0x3400 (six words) to eight words: 0x0400 | 0x4000 =
        // 0x4400. Five bits count up to 31 words.
        const unsigned newPc = (pc & kBelowLength) | (static_cast<unsigned>(words) << kLengthShift);
        const QString pcHex = QStringLiteral("%1").arg(newPc, 4, 16, QLatin1Char('0')).toUpper();
        const QList<rfid::UhfRwResult> lengthSet = co_await reader->writePcWord(pcHex, mask);
        co_return singleResult(lengthSet, QStringLiteral("Writing the PC word"));
    } catch (...) {
        co_return rfid::describeException(std::current_exception());
    }
}

QCoro::Task<QString> verify(std::shared_ptr<reader::UhfReader> reader, QString epc) {
    const int bytes = static_cast<int>(epc.size()) / 2;
    try {
        const QList<rfid::UhfRwResult> read =
            co_await reader->read(rfid::protocolWord(rfid::Membank::epc), 0, bytes, epc);
        QString problem = singleResult(read, QStringLiteral("Reading back"));
        if (!problem.isEmpty()) {
            co_return problem;
        }
        // The tag answers under the new EPC of the new length, and its memory holds it.
        const QString data = rfid::toHexString(read[0].data);
        // Only the answered EPC is upper-cased here, so epc must arrive in upper case or a correct
        // tag is reported as a mismatch.
        if (read[0].epc.toUpper() != epc || data != epc) {
            co_return QStringLiteral("Read back %1 as %2, not %3").arg(read[0].epc, data, epc);
        }
        co_return QString();
    } catch (...) {
        co_return rfid::describeException(std::current_exception());
    }
}

QCoro::Task<QString> secure(std::shared_ptr<reader::UhfReader> reader, QString epc,
                            QString password, bool lockEpc) {
    try {
        // The password comes first because the lock command below is given the new one. When
        // setting it throws, the lock is not tried; when the lock throws, the password command has
        // already gone out.
        co_await reader->setPassword(rfid::protocolWord(rfid::Membank::lock),
                                     kFactoryAccessPassword, password, epc);
        if (lockEpc) {
            co_await reader->lockMembank(rfid::protocolWord(rfid::Membank::epc), password, epc);
        }
        co_return QString();
    } catch (...) {
        co_return rfid::describeException(std::current_exception());
    }
}

// Setting the system time does not move a steady clock, so the differences taken in programEpc
// cannot turn negative.
qint64 steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

QCoro::Task<EpcProgramOutcome> programEpc(std::shared_ptr<reader::UhfReader> reader,
                                          EpcProgram program, std::function<qint64()> clock) {
    if (!clock) {
        clock = steadyMs;
    }
    EpcProgramOutcome outcome;
    const qint64 writeStart = clock();
    outcome.problem = co_await writeEpc(reader, program.oldEpc, program.epc);
    const qint64 verifyStart = clock();
    // Taken on failure too. Clock readings of 100, 350 and 500 give writeMs 250 and, below,
    // verifyMs 150.
    outcome.writeMs = verifyStart - writeStart;
    if (outcome.problem.isEmpty()) {
        outcome.problem = co_await verify(reader, program.epc);
    }
    // Without a password nothing is secured, so lockEpc alone has no effect.
    const bool secureIt = outcome.problem.isEmpty() && !program.accessPassword.isEmpty();
    if (secureIt) {
        outcome.problem =
            co_await secure(reader, program.epc, program.accessPassword, program.lockEpc);
    }
    outcome.verifyMs = clock() - verifyStart;
    co_return outcome;
}

}  // namespace tagbench::services

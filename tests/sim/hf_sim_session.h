#pragma once

// An HF simulator with one client for the HF tests: the UIDs of its tags by type word, and
// scripts of commands with the exact lines each must produce.

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <ostream>

#include "sim_process.h"

// Lines read better as text than as lists of characters in failure messages.
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << '"' << bytes.toStdString() << '"';
}

namespace tagbench::simtest {

struct Step {
    QByteArray command;
    QList<QByteArray> answer;  // every line up to and including "OK" or "ERROR"
};

class HfSimTest : public ::testing::Test {
protected:
    // Ten tags: one round of the population's kinds, ISO15 twice.
    static QStringList defaultArguments() {
        return {"--model", "BENCHTAG_NFC", "--tags", "10", "--seed", "3"};
    }

    // Opens the simulator and learns the tags' UIDs and type words from a detection.
    void open(const QStringList& arguments = defaultArguments()) {
        ASSERT_TRUE(m_session.open(arguments));
        for (const QByteArray& line : dataOf(command("AT+DTT"), "+DTT")) {
            const QList<QByteArray> fields = line.split(',');
            if (fields.size() == 2) {
                m_tags.append({fields[0], fields[1]});
            }
        }
    }

    QList<QByteArray> command(const QByteArray& line) { return m_session.client.command(line); }

    // UIDs of the tags of one type word, in population order.
    QList<QByteArray> uids(const QByteArray& type) const {
        QList<QByteArray> found;
        for (const auto& [uid, tagType] : m_tags) {
            if (tagType == type) {
                found.append(uid);
            }
        }
        return found;
    }

    QByteArray uid(const QByteArray& type) const { return uids(type).value(0); }

    // Selects the first tag of the type; the test fails when that does not work.
    void select(const QByteArray& type) {
        const QByteArray tag = uid(type);
        ASSERT_FALSE(tag.isEmpty()) << "no tag of type " << type.constData();
        ASSERT_EQ(command("AT+SEL=" + tag), QList<QByteArray>{"OK"}) << type.constData();
    }

    // Runs the steps in order; {UID} stands for `uid` in commands and answers.
    void run(const QList<Step>& script, const QByteArray& uid = {}) {
        for (const Step& step : script) {
            const QByteArray line = QByteArray(step.command).replace("{UID}", uid);
            QList<QByteArray> expected;
            for (QByteArray answer : step.answer) {
                expected.append(answer.replace("{UID}", uid));
            }
            EXPECT_EQ(command(line), expected) << line.constData();
        }
    }

    SimSession m_session;
    QList<std::pair<QByteArray, QByteArray>> m_tags;  // UID, type word
};

}  // namespace tagbench::simtest

#pragma once

#include <QDateTime>
#include <QString>

namespace tagbench::services {

// One serial's row: in the journal, in the command-line tool's output and on the screen.
struct CommissionRecord {
    enum class Result {
        writing,  // the journal's note before a write: the serial may be on a tag from now on
        written,
        skipped,  // the journal held it already, or it came before the journal's last serial
        failed,
    };

    QDateTime time;
    QString serial;
    QString tid;
    QString oldEpc;
    QString epc;
    QString uri;
    Result result = Result::failed;
    QString error;
};

// "writing", "written", "skipped", "failed".
QString resultWord(CommissionRecord::Result result);
bool resultFromWord(const QString& word, CommissionRecord::Result& result);

}  // namespace tagbench::services

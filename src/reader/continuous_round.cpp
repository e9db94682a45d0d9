/*
 * Holds the logging category and the cap warning for ContinuousRound; being ordinary code, it is
 * compiled once, whatever row types the template takes.
 */
#include "reader/continuous_round.h"

#include <QLoggingCategory>

namespace tagbench::reader {

Q_LOGGING_CATEGORY(lcContinuousRound, "tagbench.reader.round")

void warnRoundAtCap(qsizetype maxRows) {
    qCWarning(lcContinuousRound).noquote()
        << QStringLiteral(
               "A continuous round reached %1 rows without its end; its rows are "
               "handed on in batches of that size")
               .arg(maxRows);
}

}  // namespace tagbench::reader

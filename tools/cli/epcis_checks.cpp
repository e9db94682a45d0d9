/*
 * Judges configured values by their form alone, keeping no state but two patterns compiled on
 * first use. A URL's complaint is a predicate without a subject, for the caller to complete.
 */
#include "epcis_checks.h"

#include <QRegularExpression>

namespace tagbench::cli {

bool isVocabularyWord(const QString& text) {
    static const QRegularExpression word(QStringLiteral("^[a-z][a-z0-9_]*$"));
    return word.match(text).hasMatch();
}

bool isEpcisUri(const QString& text) {
    static const QRegularExpression uri(
        QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:[^\\s\\x00-\\x1f\\x7f]+$"));
    return uri.match(text).hasMatch();
}

QString captureUrlProblem(const QUrl& url) {
    if (!url.isValid()) {
        return QStringLiteral("is not a valid address");
    }
    // The first failing test decides the answer: an ftp URL that also has no host is told only
    // about its scheme.
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
        return QStringLiteral("must be an http or https address");
    }
    if (url.host().isEmpty()) {
        return QStringLiteral("names no host");
    }
    if (!url.userInfo().isEmpty()) {
        return QStringLiteral("must not hold credentials; give them in captureAuthFile");
    }
    return {};
}

}  // namespace tagbench::cli

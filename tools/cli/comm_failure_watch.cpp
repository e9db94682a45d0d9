#include "comm_failure_watch.h"

#include <QHash>
#include <QLoggingCategory>
#include <QMessageLogContext>
#include <QStringView>

namespace tagbench::cli {

namespace {

// A few readers per bridge, one cause each: a bound only against a flood of distinct addresses.
constexpr qsizetype kMaxAddresses = 1024;

QHash<QString, QString>& causes() {
    static QHash<QString, QString> byAddress;
    return byAddress;
}

QtMessageHandler& previous() {
    static QtMessageHandler handler = nullptr;
    return handler;
}

void record(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    static const QString prefix = QStringLiteral("Cannot connect to ");
    if (type != QtDebugMsg && type != QtInfoMsg && context.category &&
        QLatin1String(context.category) == QLatin1String("tagbench.comm") &&
        text.startsWith(prefix)) {
        // "Cannot connect to HOST:PORT: REASON"; the reason may hold ": " itself.
        const qsizetype split = text.indexOf(QStringLiteral(": "), prefix.size());
        if (split > 0 && (causes().size() < kMaxAddresses ||
                          causes().contains(text.mid(prefix.size(), split - prefix.size())))) {
            causes().insert(text.mid(prefix.size(), split - prefix.size()), text.mid(split + 2));
        }
    }
    if (previous()) {
        previous()(type, context, text);
    }
}

QLoggingCategory::CategoryFilter& previousFilter() {
    static QLoggingCategory::CategoryFilter filter = nullptr;
    return filter;
}

void keepCommFailures(QLoggingCategory* category) {
    if (previousFilter()) {
        previousFilter()(category);
    }
    if (qstrcmp(category->categoryName(), "tagbench.comm") == 0) {
        category->setEnabled(QtCriticalMsg, true);
    }
}

}  // namespace

CommFailureWatch::CommFailureWatch() : m_previous(qInstallMessageHandler(&record)) {
    previous() = m_previous;
    // The delivered program switches its log off altogether (and again whenever its log service
    // starts); the transport's failures are still wanted here.
    previousFilter() = QLoggingCategory::installFilter(&keepCommFailures);
}

CommFailureWatch::~CommFailureWatch() {
    QLoggingCategory::installFilter(previousFilter());
    qInstallMessageHandler(m_previous);
    previous() = nullptr;
    causes().clear();
}

QString CommFailureWatch::take(const QString& address) {
    return causes().take(address);
}

}  // namespace tagbench::cli

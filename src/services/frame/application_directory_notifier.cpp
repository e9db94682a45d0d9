/*
 * Builds the path of the program's folder under the user's documents folder; setApplicationTitle
 * changes the folder name, so a path fetched before that call differs from one fetched after it.
 */
#include "services/frame/application_directory_notifier.h"

#include <QDir>
#include <QStandardPaths>

#include "services/frame/application_title.h"

namespace tagbench::services {

QCoro::Task<QString> ApplicationDirectoryNotifier::getApplicationDirectory() const {
    co_return applicationDirectory();
}

QString ApplicationDirectoryNotifier::applicationDirectory() const {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir::toNativeSeparators(documents + u'/' + m_folderName + u'/');
}

void ApplicationDirectoryNotifier::setApplicationTitle() {
    QString name = QString::fromUtf8(kApplicationTitle);
    // "TagBench 3" becomes "TagBench-3".
    name.replace(u' ', u'-');
    if (name == m_folderName) {
        return;
    }
    m_folderName = name;
    emit changed();
}

}  // namespace tagbench::services

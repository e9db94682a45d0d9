#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

namespace tagbench::services {

// The folder inside the user's documents folder where the program keeps its settings file and
// offers to write CSV files. Its name becomes the application title once the first frame is up.
class ApplicationDirectoryNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The documents folder, the folder name and a trailing separator, in the platform's own
    // notation, so that a file name can be appended directly. The folder is not created.
    QCoro::Task<QString> getApplicationDirectory() const;
    QString applicationDirectory() const;

    // The folder name becomes the application title with blanks replaced by "-".
    void setApplicationTitle();
    QString folderName() const { return m_folderName; }

signals:
    void changed();

private:
    QString m_folderName = QStringLiteral("Orvanto-App");
};

}  // namespace tagbench::services

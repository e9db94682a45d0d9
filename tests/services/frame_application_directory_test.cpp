/*
 * Checks where the application's folder lies: directly below the user's documents folder, under a
 * name that changes once the title is set. ScopedHome redirects the home and configuration
 * variables to a temporary tree and restores them when it goes, so a test must create it before it
 * asks the notifier for a folder. The tests then compare the notifier's answers with the documents
 * folder that ScopedHome expects, and write a file there.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "services/frame/application_directory_notifier.h"

namespace tagbench {
namespace {

// Points the user's home and documents folder at a private temporary tree for one test.
class ScopedHome {
public:
    // Without a name no user-dirs.dirs is written, and Qt falls back to Documents below the home
    // folder. With "Dokumente" the file names that folder, and documents() returns the home path
    // plus /Dokumente. The old values are saved in the initializer list, before the body
    // overwrites them.
    explicit ScopedHome(const std::optional<QString>& documentsName)
        : m_oldHome(qgetenv("HOME")), m_oldConfig(qgetenv("XDG_CONFIG_HOME")) {
        const QString home = m_dir.path();
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + "/config").toUtf8());
        // Opening a file does not create its parent folder, so this has to come first.
        QDir(home).mkpath("config");
        if (documentsName) {
            QFile dirs(home + "/config/user-dirs.dirs");
            EXPECT_TRUE(dirs.open(QIODevice::WriteOnly));
            // $HOME is written literally, as is usual in this file; it is expanded by whoever
            // reads it.
            dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/" + documentsName->toUtf8() + "\"\n");
        }
        m_documents = home + "/" + documentsName.value_or(QStringLiteral("Documents"));
    }
    ~ScopedHome() {
        qputenv("HOME", m_oldHome);
        // qgetenv returns a null array for a variable that was not set, which differs from one set
        // to an empty text. Such a variable is removed again rather than left behind empty.
        if (m_oldConfig.isNull()) {
            qunsetenv("XDG_CONFIG_HOME");
        } else {
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
        }
    }
    const QString& documents() const { return m_documents; }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldConfig;
    QString m_documents;
};

TEST(ApplicationDirectoryNotifier, FolderIsTagBench3InTheDocumentsFolderOnceTheTitleIsSet) {
    const std::vector<std::optional<QString>> documentsNames{std::nullopt,
                                                             QStringLiteral("Dokumente")};
    for (const auto& documentsName : documentsNames) {
        ScopedHome home(documentsName);
        services::ApplicationDirectoryNotifier directory;
        QSignalSpy changed(&directory, &services::ApplicationDirectoryNotifier::changed);

        EXPECT_EQ(QCoro::waitFor(directory.getApplicationDirectory()),
                  home.documents() + "/Orvanto-App/");

        // The second call changes nothing, which is why a single changed signal is expected below.
        directory.setApplicationTitle();
        directory.setApplicationTitle();
        const QString folder = QCoro::waitFor(directory.getApplicationDirectory());
        EXPECT_EQ(folder, home.documents() + "/TagBench-3/");
        EXPECT_EQ(directory.folderName(), QStringLiteral("TagBench-3"));
        EXPECT_EQ(changed.count(), 1);
        EXPECT_FALSE(QDir(folder).exists()) << "asking for the folder must not create it";
    }
}

// A file named by appending to the folder must land inside it, not beside it in the working
// directory under a name that merely contains separators.
TEST(ApplicationDirectoryNotifier, AppendedFileNameLandsInsideTheFolder) {
    ScopedHome home(QStringLiteral("Documents"));
    services::ApplicationDirectoryNotifier directory;
    directory.setApplicationTitle();
    const QString folder = directory.applicationDirectory();
    // Asking for the folder does not create it, so the test has to do so before it can open a file
    // there.
    ASSERT_TRUE(QDir().mkpath(folder));

    // Plain appending works only because the returned folder ends with a slash.
    QFile file(folder + "connection_settings.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{}");
    file.close();

    EXPECT_EQ(QDir(home.documents() + "/TagBench-3").entryList(QDir::Files),
              QStringList{"connection_settings.json"});
    // On Unix a backslash is an ordinary character in a file name and would not separate folders.
    EXPECT_FALSE(folder.contains(u'\\'));
}

}  // namespace
}  // namespace tagbench

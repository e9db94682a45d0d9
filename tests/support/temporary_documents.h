#pragma once

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

namespace tagbench::test {

// Points the user's home, and so the documents folder, at a fresh temporary folder for the
// lifetime of the object.
class TemporaryDocuments {
public:
    TemporaryDocuments() : m_oldHome(qgetenv("HOME")), m_oldConfig(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/.config")).toUtf8());
    }
    ~TemporaryDocuments() {
        qputenv("HOME", m_oldHome);
        if (m_oldConfig.isEmpty()) {
            qunsetenv("XDG_CONFIG_HOME");
        } else {
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
        }
    }
    TemporaryDocuments(const TemporaryDocuments&) = delete;
    TemporaryDocuments& operator=(const TemporaryDocuments&) = delete;

    QString documents() const { return m_home.path() + QStringLiteral("/Documents"); }

private:
    QTemporaryDir m_home;
    QByteArray m_oldHome;
    QByteArray m_oldConfig;
};

}  // namespace tagbench::test

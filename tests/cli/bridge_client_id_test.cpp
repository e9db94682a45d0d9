// The bridge's own client id when the configuration names none: made once, kept beside the file,
// the same on every start, and a bad or unwritable file named in one line.

#include <gtest/gtest.h>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "bridge_client_id.h"
#include "usage_error.h"

namespace tagbench::cli {
namespace {

void write(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TEST(BridgeClientIdTest, MadeOnceAtRandomAndKeptBesideTheConfiguration) {
    QTemporaryDir dir;
    QTemporaryDir other;
    const QString config = dir.filePath(QStringLiteral("dock.json"));
    EXPECT_EQ(clientIdPath(config), dir.filePath(QStringLiteral("dock.client-id")));
    const QString id = keptClientId(config);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^tagbench-[0-9a-f]{16}$")).match(id).hasMatch())
        << id.toStdString();
    EXPECT_TRUE(QFile::exists(clientIdPath(config)));
    EXPECT_EQ(keptClientId(config), id);
    // Another box (another folder) gets its own.
    EXPECT_NE(keptClientId(other.filePath(QStringLiteral("dock.json"))), id);
    // One written by hand is taken as it stands.
    write(clientIdPath(config), "dock-door-3\n");
    EXPECT_EQ(keptClientId(config), "dock-door-3");
}

TEST(BridgeClientIdTest, ABadOrUnwritableFileIsNamed) {
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("bridge.json"));
    const QString idFile = clientIdPath(config);
    const struct {
        QByteArray content;
        QString message;
    } cases[] = {
        {"two words\n",
         "Client id file " + idFile + " must hold 1 to 64 letters, digits, '_', '.' or '-'"},
        {"", "Client id file " + idFile + " must hold 1 to 64 letters, digits, '_', '.' or '-'"},
        {QByteArray(300, 'a'), "Client id file " + idFile + " is larger than 256 bytes"},
    };
    for (const auto& entry : cases) {
        write(idFile, entry.content);
        try {
            keptClientId(config);
            ADD_FAILURE() << entry.content.toStdString();
        } catch (const UsageError& error) {
            EXPECT_EQ(error.message(), entry.message);
        }
    }
    const QString nowhere = QStringLiteral("/nonexistent/bridge.json");
    try {
        keptClientId(nowhere);
        ADD_FAILURE();
    } catch (const UsageError& error) {
        EXPECT_TRUE(error.message().startsWith(
            QStringLiteral("Client id file /nonexistent/bridge.client-id cannot be written")))
            << error.message().toStdString();
        EXPECT_TRUE(
            error.message().endsWith(QStringLiteral("give broker.clientId in the configuration")));
    }
}

}  // namespace
}  // namespace tagbench::cli

#pragma once

// Inputs a hostile or careless user hands the programs in place of a file: JSON nested far
// deeper than any file of ours, and names that are no regular file.

#include <sys/stat.h>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace tagbench::test {

// `depth` arrays, one inside the other.
inline QByteArray nestedArrays(int depth) {
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// A FIFO without a writer: a reader that opens it plainly blocks for ever.
inline QString makeFifo(const QTemporaryDir& folder, const QString& name) {
    const QString path = folder.filePath(name);
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
}

// A reader profile whose settings nest `depth` groups deep, as no reader has them.
inline QByteArray nestedProfile(int depth, const QByteArray& model) {
    const QByteArray settings = QByteArray(R"({"name": "a", "children": [)").repeated(depth) +
                                R"({"name": "a", "value": "1"})" + QByteArray("]}").repeated(depth);
    return R"({"format": "tagbench-reader-profile", "version": 1, "model": ")" + model +
           R"(", "firmware": "x", "settings": [)" + settings + "]}";
}

inline bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content) == content.size();
}

}  // namespace tagbench::test

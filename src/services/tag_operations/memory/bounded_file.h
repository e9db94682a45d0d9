#pragma once

#include <QByteArray>
#include <QString>

#include "rfid/tagbench_error.h"

namespace tagbench::services {

// A file the operator named that cannot be used; the text names it and the reason.
class TagFileError : public rfid::TagbenchError {
public:
    using rfid::TagbenchError::TagbenchError;
};

// The content of a regular file (a symlink to one is followed) of at most `limit` bytes.
// `what` names the file in the message ("key file", "dump"). Throws TagFileError for anything
// else: no such file, a folder, a device or pipe, a larger file, a read error.
QByteArray readRegularFile(const QString& path, qsizetype limit, const QString& what);

}  // namespace tagbench::services

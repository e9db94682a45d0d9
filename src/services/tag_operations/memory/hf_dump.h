#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include <nlohmann/json.hpp>

#include "services/tag_operations/memory/hf_memory_layout.h"
#include "services/tag_operations/memory/mfc_trailer.h"

namespace tagbench::services {

// The keys a dump found for one Mifare Classic sector and its access conditions.
struct MfcSectorDump {
    std::optional<QString> keyA;
    std::optional<QString> keyB;
    // Absent when the trailer could not be read or its access bits are inconsistent.
    std::optional<MfcAccessGroups> access;
};

// The memory of one tag in block order, as a raw image: blocks that could not be read are zeros
// and listed. For Mifare Classic the trailers carry the keys found (key A never reads back).
struct HfDump {
    QString uid;
    QString tagType;
    HfMemoryLayout layout;
    QByteArray memory;
    QList<int> unreadable;
    QList<MfcSectorDump> sectors;

    QByteArray block(int index) const;
    // UID, tag type, size, unreadable blocks and, for Mifare Classic, keys and access
    // conditions per sector.
    nlohmann::ordered_json toJson() const;
};

struct BlockDifference {
    int block;
    QByteArray first;
    QByteArray second;
};

// The blocks in which two images differ; blocks beyond the shorter image differ from nothing.
QList<BlockDifference> compareImages(const QByteArray& first, const QByteArray& second,
                                     int blockSize);
// The block size of an image read from a file alone: Mifare Classic images (320, 1024 and 4096
// bytes) have blocks of 16 bytes, all others pages or blocks of 4.
int imageBlockSize(qsizetype bytes);

// Reads a raw image file: a regular file of at most kMaxImageBytes. Throws TagFileError.
QByteArray readImageFile(const QString& path);
constexpr qsizetype kMaxImageBytes = 64 * 1024;

}  // namespace tagbench::services

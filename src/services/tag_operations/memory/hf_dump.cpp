#include "services/tag_operations/memory/hf_dump.h"

#include "services/tag_operations/memory/bounded_file.h"

namespace tagbench::services {

namespace {

using Json = nlohmann::ordered_json;

Json optionalText(const std::optional<QString>& text) {
    return text ? Json(text->toStdString()) : Json();
}

}  // namespace

QByteArray HfDump::block(int index) const {
    return memory.mid(qsizetype(index) * layout.blockSize, layout.blockSize);
}

nlohmann::ordered_json HfDump::toJson() const {
    Json json;
    json["uid"] = uid.toStdString();
    json["tagType"] = tagType.toStdString();
    json["family"] = layout.familyName().toStdString();
    json["blockSize"] = layout.blockSize;
    json["blockCount"] = layout.blockCount;
    json["unreadableBlocks"] = Json::array();
    for (const int block : unreadable) {
        json["unreadableBlocks"].push_back(block);
    }
    if (layout.family != HfMemoryLayout::Family::mifareClassic) {
        return json;
    }
    Json sectorList = Json::array();
    for (qsizetype index = 0; index < sectors.size(); ++index) {
        const MfcSectorDump& sector = sectors[index];
        Json entry;
        entry["sector"] = index;
        entry["keyA"] = optionalText(sector.keyA);
        entry["keyB"] = optionalText(sector.keyB);
        if (sector.access) {
            Json access = Json::array();
            for (const int bits : *sector.access) {
                access.push_back(mfcBitsText(bits).toStdString());
            }
            entry["accessConditions"] = access;
        } else {
            entry["accessConditions"] = Json();
        }
        sectorList.push_back(entry);
    }
    json["sectors"] = sectorList;
    return json;
}

QList<BlockDifference> compareImages(const QByteArray& first, const QByteArray& second,
                                     int blockSize) {
    QList<BlockDifference> differences;
    const qsizetype longer = qMax(first.size(), second.size());
    for (qsizetype offset = 0; offset < longer; offset += blockSize) {
        const QByteArray a = first.mid(offset, blockSize);
        const QByteArray b = second.mid(offset, blockSize);
        if (a != b) {
            differences.append({int(offset / blockSize), a, b});
        }
    }
    return differences;
}

int imageBlockSize(qsizetype bytes) {
    return bytes == 320 || bytes == 1024 || bytes == 4096 ? 16 : 4;
}

QByteArray readImageFile(const QString& path) {
    const QByteArray bytes = readRegularFile(path, kMaxImageBytes, QStringLiteral("dump"));
    if (bytes.isEmpty()) {
        throw TagFileError(QStringLiteral("The dump %1 is empty").arg(path));
    }
    return bytes;
}

}  // namespace tagbench::services

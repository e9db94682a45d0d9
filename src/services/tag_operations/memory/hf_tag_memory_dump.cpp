// Dumps, restores and comparisons of whole tag memories.

#include <QStringList>

#include "rfid/hex_string.h"
#include "rfid/hf_tag_records.h"
#include "services/console/secret_writes.h"
#include "services/tag_operations/memory/hf_memory_session.h"
#include "services/tag_operations/memory/hf_tag_memory.h"

namespace tagbench::services {

namespace {

using Role = HfMemoryLayout::Role;

constexpr rfid::MfcKeyType kKeyTypes[] = {rfid::MfcKeyType::A, rfid::MfcKeyType::B};

QString blockList(const QList<int>& blocks) {
    QStringList texts;
    for (const int block : blocks) {
        texts.append(QString::number(block));
    }
    return texts.join(QStringLiteral(", "));
}

// The image's own trailer keys, tried before the dictionary.
void addImageKeys(MfcKeyDictionary& keys, const QByteArray& image, const HfMemoryLayout& layout) {
    if (layout.family != HfMemoryLayout::Family::mifareClassic) {
        return;
    }
    for (int sector = 0; sector < layout.sectorCount(); ++sector) {
        const QByteArray trailer = image.mid(qsizetype(layout.trailerOf(sector)) * 16, 16);
        for (const QByteArray& key : {trailer.left(6), trailer.mid(10, 6)}) {
            if (key.size() == 6) {
                keys.add(rfid::toHexString(key));
            }
        }
    }
}

struct RestorePlan {
    QList<int> blocks;
    // Questions for what cannot be undone; each must be confirmed.
    QStringList permanent;
};

// The blocks to write and what needs a second confirmation. Throws HfMemoryError, before
// anything is written, for a trailer whose access bits disagree with their inverted copy.
RestorePlan planRestore(const QByteArray& image, const HfMemoryLayout& layout, bool trailers) {
    RestorePlan plan;
    for (int block = 0; block < layout.blockCount; ++block) {
        const QByteArray data = image.mid(qsizetype(block) * layout.blockSize, layout.blockSize);
        switch (layout.roleOf(block)) {
            case Role::data:
                plan.blocks.append(block);
                break;
            case Role::trailer: {
                if (!trailers) {
                    break;
                }
                const int sector = layout.sectorOf(block);
                const std::optional<MfcAccessGroups> groups = mfcAccessGroups(data);
                if (!groups) {
                    throw HfMemoryError(
                        QStringLiteral("Sector %1 trailer (block %2): the access bits do not "
                                       "match their inverted copy; nothing was written")
                            .arg(sector)
                            .arg(block));
                }
                if (mfcKeysFrozen((*groups)[3])) {
                    plan.permanent.append(
                        QStringLiteral("The trailer of sector %1 (access bits %2) makes its keys "
                                       "unchangeable for good.")
                            .arg(sector)
                            .arg(mfcBitsText((*groups)[3])));
                }
                plan.blocks.append(block);
                break;
            }
            case Role::configuration:
                if (trailers) {
                    plan.blocks.append(block);
                }
                break;
            case Role::lock:
                // Lock bits only ever get set: a page without set bits has nothing to restore.
                if (trailers && data.count('\0') != data.size()) {
                    plan.permanent.append(
                        QStringLiteral("Page %1 sets lock bits that lock pages for good.")
                            .arg(block));
                    plan.blocks.append(block);
                }
                break;
            case Role::uid:
            case Role::secret:
                break;
        }
    }
    return plan;
}

rfid::MfcAccessBits accessBitsOf(int bits) {
    return {(bits & 4) != 0, (bits & 2) != 0, (bits & 1) != 0};
}

}  // namespace

QCoro::Task<std::optional<HfDump>> HfTagMemory::dump(MfcKeyDictionary keys, Progress progress) {
    const TagNotices notices = memoryNotices(QStringLiteral("Failed to dump the tag"),
                                             QStringLiteral("Failed to dump tag "));
    const Call<HfDump> call =
        std::bind_front(&HfTagMemory::dumpOn, this, std::move(keys), std::move(progress));
    co_return co_await attempt<HfDump>(notices, call);
}

QCoro::Task<HfDump> HfTagMemory::dumpOn(MfcKeyDictionary keys, Progress progress,
                                        const Runner::Target& target, HfMemorySession& session) {
    const HfMemoryLayout layout = co_await session.discover();
    HfDump result = co_await session.dump(layout, keys, progress);
    QString notice =
        QStringLiteral("Dumped %1 blocks of tag %2").arg(layout.blockCount).arg(target.tag);
    if (!result.unreadable.isEmpty()) {
        notice += QStringLiteral("; unreadable blocks (zeros in the image): ") +
                  blockList(result.unreadable);
    }
    m_runner.succeed(notice);
    co_return result;
}

QCoro::Task<std::optional<HfTagMemory::RestoreReport>> HfTagMemory::restore(
    QByteArray image, RestoreOptions options) {
    const TagNotices notices = memoryNotices(QStringLiteral("Failed to restore the tag"),
                                             QStringLiteral("Failed to restore tag "));
    const Call<RestoreReport> call =
        std::bind_front(&HfTagMemory::restoreOn, this, std::move(image), std::move(options));
    co_return co_await attempt<RestoreReport>(notices, call);
}

QCoro::Task<HfTagMemory::RestoreReport> HfTagMemory::restoreOn(QByteArray image,
                                                               RestoreOptions options,
                                                               const Runner::Target& target,
                                                               HfMemorySession& session) {
    const HfMemoryLayout layout = co_await session.discover();
    if (image.size() != layout.bytes()) {
        throw HfMemoryError(QStringLiteral("The dump holds %1 bytes; the tag holds %2")
                                .arg(image.size())
                                .arg(layout.bytes()));
    }
    const RestorePlan plan = planRestore(image, layout, options.trailers);
    for (const QString& question : plan.permanent) {
        bool confirmed = false;
        if (options.confirmPermanent) {
            confirmed = co_await options.confirmPermanent(question);
        }
        if (!confirmed) {
            throw HfMemoryError(question + QStringLiteral(" Not confirmed; nothing written"));
        }
    }
    // A Wi-Fi key in the image's NDEF message stays out of traces of its writes.
    SecretWrites secrets;
    secrets.holdNetworkKeys(image, layout.blockSize);
    RestoreReport report;
    const int total = int(plan.blocks.size());
    const auto data = [&](int block) {
        return image.mid(qsizetype(block) * layout.blockSize, layout.blockSize);
    };
    if (layout.family == HfMemoryLayout::Family::mifareClassic) {
        addImageKeys(options.keys, image, layout);
        for (int sector = 0; sector < layout.sectorCount(); ++sector) {
            QList<int> pending;
            for (const int block : plan.blocks) {
                if (layout.sectorOf(block) == sector) {
                    pending.append(block);
                }
            }
            if (pending.isEmpty()) {
                continue;
            }
            const int trailer = layout.trailerOf(sector);
            const bool withTrailer = pending.removeOne(trailer);
            for (const rfid::MfcKeyType type : kKeyTypes) {
                if (pending.isEmpty()) {
                    break;
                }
                const std::optional<QString> key =
                    co_await session.findKey(trailer, type, options.keys);
                if (!key) {
                    continue;
                }
                const QList<int> blocks = pending;
                for (const int block : blocks) {
                    const bool written = co_await session.tryWrite(block, data(block));
                    if (written) {
                        pending.removeOne(block);
                        ++report.written;
                    }
                }
            }
            report.failed.append(pending);
            if (withTrailer) {
                // Keys and access bits change through the key command, one access group at
                // a time and the trailer's own group last, with a key allowed to write them.
                const QByteArray bytes = data(trailer);
                const QString keyA = rfid::toHexString(bytes.left(6));
                const QString keyB = rfid::toHexString(bytes.mid(10, 6));
                const MfcAccessGroups groups = *mfcAccessGroups(bytes);
                bool done = false;
                for (const rfid::MfcKeyType type : kKeyTypes) {
                    if (done) {
                        break;
                    }
                    const std::optional<QString> key =
                        co_await session.findKey(trailer, type, options.keys);
                    if (!key) {
                        continue;
                    }
                    try {
                        for (int group = 0; group < 4; ++group) {
                            const int first = layout.firstBlock(sector);
                            const int step = layout.blocksIn(sector) == 4 ? 1 : 5;
                            const int block = group == 3 ? trailer : first + group * step;
                            co_await target.reader->setMfcKeysAndAccessBits(
                                block, keyA, keyB, accessBitsOf(groups[group]));
                        }
                        done = true;
                    } catch (...) {
                        done = false;
                    }
                }
                if (done) {
                    ++report.written;
                } else {
                    report.failed.append(trailer);
                }
            }
            if (options.progress) {
                options.progress(report.written + int(report.failed.size()), total);
            }
        }
    } else {
        for (const int block : plan.blocks) {
            const bool written = co_await session.tryWrite(block, data(block));
            if (written) {
                ++report.written;
            } else {
                report.failed.append(block);
            }
            if (options.progress) {
                options.progress(report.written + int(report.failed.size()), total);
            }
        }
    }
    std::sort(report.failed.begin(), report.failed.end());
    const QString summary =
        QStringLiteral("Restored %1 blocks of tag %2").arg(report.written).arg(target.tag);
    if (report.failed.isEmpty()) {
        m_runner.succeed(summary);
    } else {
        m_runner.fail(summary + QStringLiteral("; failed blocks: ") + blockList(report.failed));
    }
    co_return report;
}

QCoro::Task<std::optional<HfTagMemory::Comparison>> HfTagMemory::compareWithTag(
    QByteArray image, MfcKeyDictionary keys, Progress progress) {
    const TagNotices notices = memoryNotices(QStringLiteral("Failed to compare the tag"),
                                             QStringLiteral("Failed to compare tag "));
    const Call<Comparison> call = std::bind_front(&HfTagMemory::compareOn, std::move(image),
                                                  std::move(keys), std::move(progress));
    co_return co_await attempt<Comparison>(notices, call);
}

QCoro::Task<HfTagMemory::Comparison> HfTagMemory::compareOn(QByteArray image, MfcKeyDictionary keys,
                                                            Progress progress,
                                                            const Runner::Target& /*target*/,
                                                            HfMemorySession& session) {
    const HfMemoryLayout layout = co_await session.discover();
    addImageKeys(keys, image, layout);
    const HfDump card = co_await session.dump(layout, keys, progress);
    Comparison comparison;
    comparison.differences = compareImages(image, card.memory, layout.blockSize);
    comparison.unreadable = card.unreadable;
    co_return comparison;
}

}  // namespace tagbench::services

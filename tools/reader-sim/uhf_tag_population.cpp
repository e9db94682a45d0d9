/*
 * Generates a repeatable set of tags from a seed and finds them again by antenna or by EPC prefix.
 * Both lookups give positions in the one tag list, so they hold only while its order stays the
 * same.
 */
#include "uhf_tag_population.h"

#include <QRandomGenerator>

namespace tagbench::sim {

namespace {

constexpr int kEpcBytes = 12;
constexpr int kTidSerialBytes = 8;
constexpr int kUserBytes = 64;

QByteArray randomBytes(QRandomGenerator& random, int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    for (char& byte : bytes) {
        byte = static_cast<char>(random.bounded(256));
    }
    return bytes;
}

}  // namespace

QByteArray& UhfTag::memory(UhfBank bank) {
    switch (bank) {
        case UhfBank::Tid:
            return tid;
        case UhfBank::User:
            return user;
        default:
            return epc;
    }
}

// Must run after any change to epc or tid, since mask matching and inventory lines use the cached
// text.
void UhfTag::refreshHex() {
    epcHex = epc.toHex().toUpper();
    tidHex = tid.toHex().toUpper();
}

UhfTagPopulation::UhfTagPopulation(int count, int antennas, quint32 seed)
    : m_byAntenna(qMax(1, antennas)) {
    QRandomGenerator random(seed);
    m_tags.reserve(count);
    // The order of the random draws is part of the result: adding or moving one changes the tags a
    // seed produces.
    for (int i = 0; i < count; ++i) {
        UhfTag tag;
        // SGTIN-96 style header, then a random serial.
        tag.epc = QByteArray::fromHex("3034") + randomBytes(random, kEpcBytes - 2);
        tag.tid = QByteArray::fromHex("E2801160") + randomBytes(random, kTidSerialBytes);
        tag.user = randomBytes(random, kUserBytes);
        // Deals tags out in turn: with four antennas, tag index 5 lands on antenna 2.
        tag.antenna = i % m_byAntenna.size() + 1;
        // The upper bound is excluded, giving -75 to -42.
        tag.rssi = -static_cast<int>(random.bounded(42, 76));
        tag.refreshHex();
        m_byAntenna[tag.antenna - 1].append(i);
        m_tags.append(tag);
    }
}

const QList<int>& UhfTagPopulation::onAntenna(int antenna) const {
    static const QList<int> none;
    if (antenna < 1 || antenna > m_byAntenna.size()) {
        return none;
    }
    return m_byAntenna[antenna - 1];
}

// Compares hex digits, so a mask may end in mid-byte; an empty one matches every living tag.
QList<int> UhfTagPopulation::matching(const QByteArray& maskHex) const {
    const QByteArray mask = maskHex.toUpper();
    QList<int> found;
    for (int i = 0; i < m_tags.size(); ++i) {
        if (!m_tags[i].killed && m_tags[i].epcHex.startsWith(mask)) {
            found.append(i);
        }
    }
    return found;
}

}  // namespace tagbench::sim

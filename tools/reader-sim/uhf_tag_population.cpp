/*
 * Generates the simulated tags from a seed and decides which of them can be seen. Tags are
 * referred to by their position in one list, and the per-antenna lists hold such positions; a
 * killed tag keeps its place and is filtered out by its flag. Visibility under a field plan
 * follows the count of inventories begun, and mask searches use the cached hex text.
 */
#include "uhf_tag_population.h"

#include <QRandomGenerator>

namespace tagbench::sim {

namespace {

constexpr int kEpcBytes = 12;
constexpr int kEpcWordBits = 16;
// 96 bits of EPC, user memory present (UMI), no other attribute.
constexpr char kInitialPc[] = "3400";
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
        case UhfBank::Pc:
            return pc;
        default:
            // The password banks are held as numbers, not byte arrays, so they also end up here
            // and yield the EPC bytes.
            return epc;
    }
}

int UhfTag::epcLength() const {
    // For the initial PC, 0x34 shifted right by 3 is 6 words, hence 12 bytes. The cap matters when
    // the EPC memory is smaller.
    const int words = (static_cast<unsigned char>(pc.at(0)) >> 3) & 0x1F;
    return qMin(words * 2, static_cast<int>(epc.size()));
}

// Needed after any change to the EPC, PC or TID bytes, because matching and the printed lines read
// only these copies.
void UhfTag::refreshHex() {
    epcHex = epc.left(epcLength()).toHex().toUpper();
    tidHex = tid.toHex().toUpper();
}

UhfTagPopulation::UhfTagPopulation(int count, int antennas, quint32 seed,
                                   const QList<int>& epcMemoryBits, FieldPlan field, int fieldSize)
    : m_byAntenna(qMax(1, antennas)),
      m_fields(m_byAntenna.size(), MovingField(fieldSize)),
      m_field(std::move(field)) {
    // The order of draws below determines every tag; an added or moved draw changes the population
    // a seed gives.
    QRandomGenerator random(seed);
    m_tags.reserve(count);
    for (int i = 0; i < count; ++i) {
        UhfTag tag;
        // SGTIN-96 style header, then a random serial.
        tag.epc = QByteArray::fromHex("3034") + randomBytes(random, kEpcBytes - 2);
        if (!epcMemoryBits.isEmpty()) {
            // Whole words only: 128 bits give 16 bytes, and 100 bits give 12. The EPC is
            // zero-padded or cut to that size.
            const int bytes = epcMemoryBits[i % epcMemoryBits.size()] / kEpcWordBits * 2;
            tag.epc = tag.epc.leftJustified(bytes, '\0', true);
        }
        tag.pc = QByteArray::fromHex(kInitialPc);
        tag.tid = QByteArray::fromHex("E2801160") + randomBytes(random, kTidSerialBytes);
        tag.user = randomBytes(random, kUserBytes);
        tag.antenna = i % m_byAntenna.size() + 1;
        tag.rssi = -static_cast<int>(random.bounded(42, 76));
        tag.refreshHex();
        m_byAntenna[tag.antenna - 1].append(i);
        m_tags.append(tag);
    }
    // A plan of 3,2 gives the starts 0,3,5; the extra last entry closes the final period.
    int start = 0;
    for (const int tagsInPeriod : m_field.plan) {
        m_periodStart.append(start);
        start += tagsInPeriod;
    }
    m_periodStart.append(start);
}

bool UhfTagPopulation::present(int index) const {
    if (m_tags[index].killed) {
        return false;
    }
    if (m_field.plan.isEmpty()) {
        return true;
    }
    // The inventory under way (or the last one) decides; before the first one the field is
    // that of the first period.
    const int period = qMax(0, m_inventories - 1) / qMax(1, m_field.period);
    if (period >= m_field.plan.size()) {
        return false;
    }
    return index >= m_periodStart[period] && index < m_periodStart[period + 1];
}

const QList<int>& UhfTagPopulation::onAntenna(int antenna) const {
    static const QList<int> none;
    if (antenna < 1 || antenna > m_byAntenna.size()) {
        return none;
    }
    return m_byAntenna[antenna - 1];
}

MovingField& UhfTagPopulation::field(int antenna) {
    static MovingField none;
    if (antenna < 1 || antenna > m_fields.size()) {
        return none;
    }
    return m_fields[antenna - 1];
}

QList<int> UhfTagPopulation::matching(const QByteArray& maskHex) const {
    const QByteArray mask = maskHex.toUpper();
    QList<int> found;
    for (int i = 0; i < m_tags.size(); ++i) {
        // An empty mask matches every tag that is present.
        if (present(i) && m_tags[i].epcHex.startsWith(mask)) {
            found.append(i);
        }
    }
    return found;
}

}  // namespace tagbench::sim

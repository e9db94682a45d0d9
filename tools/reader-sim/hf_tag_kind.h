#pragma once

#include <QByteArray>
#include <QList>

namespace tagbench::sim {

enum class HfStandard { Iso15693, Iso14443a };
// How the reader reaches a tag's memory: ISO 15693 blocks, Mifare Classic sectors, Ultralight
// and NTAG pages, or not at all (the reader only finds such tags).
enum class HfMemory { Iso15Blocks, MifareClassic, UltralightPages, None };

// One kind of HF tag the simulated field can hold, named by the reader's own type word.
struct HfTagKind {
    QByteArray typeWord;
    HfStandard standard;
    HfMemory memory;
    int uidBytes;
    int blockCount;
    int blockSize;
    // Ultralight family: last page of free user memory and the first configuration page (CFG0,
    // followed by CFG1, PWD and PACK); 0 when the kind has no configuration pages.
    int lastUserPage = 0;
    int configPage = 0;
    // NTAG 21x: UID and counter mirror, and the NFC counter.
    bool mirror = false;
    QByteArray capabilityContainer;  // page 3 at delivery, hex
    QByteArray version;              // answer to GET_VERSION, hex; empty when not supported
    // ISO 15693: delivered NDEF formatted (a capability container and an empty NDEF message).
    bool ndefFormatted = false;

    bool hasConfiguration() const { return configPage > 0; }
    // Dynamic lock bytes sit on the page before the configuration on NTAG 21x.
    int dynamicLockPage() const { return mirror ? configPage - 1 : 0; }
};

class HfTagKinds {
public:
    // The kinds in the order the population cycles through them.
    static const QList<HfTagKind>& all();
};

}  // namespace tagbench::sim

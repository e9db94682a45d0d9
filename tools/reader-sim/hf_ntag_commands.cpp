/*
 * Runs the AT commands for NTAG passwords, configuration pages, the NFC counter and page locks.
 * Configuration commands first ask configurableTag for a tag that has the feature; getters then
 * read through readConfig, and setters change an NtagConfig copy that writeConfig checks and
 * stores. Helpers that give nothing have already put the refusal in the reply, so their callers
 * just return false. Password verification goes through HfBlockAccess, and the counter check reads
 * its result from the shared reader state.
 */
#include "hf_ntag_commands.h"

#include <limits>

#include "at_arguments.h"

namespace tagbench::sim {

namespace {

constexpr int kPasswordHexDigits = 8;
constexpr int kAcknowledgeHexDigits = 4;
constexpr int kFirstUserPage = 4;
// One page below user memory: page 3 can be locked too, although a mirror may not start there.
constexpr int kFirstLockablePage = 3;
constexpr int kMaxAuthLimit = 7;
constexpr int kMaxMirrorByte = 3;

struct MirrorWord {
    const char* word;
    int mirror;
};

// getMirror uses the mirror value as an index into this table, so the order of the rows must
// follow the NtagConfig values. setMirror searches it by word.
const MirrorWord kMirrorWords[] = {
    {"OFF", NtagConfig::MirrorOff},
    {"UID", NtagConfig::MirrorUid},
    {"CNT", NtagConfig::MirrorCounter},
    {"BOTH", NtagConfig::MirrorBoth},
};

QByteArray bit(bool on) {
    return on ? "1" : "0";
}

bool fixedHex(const QByteArray& text, int digits) {
    return text.size() == digits && isHex(text);
}

}  // namespace

const CommandTable<HfNtagCommands>& HfNtagCommands::table() {
    using C = HfNtagCommands;
    // The handlers in the first two slots ignore the command's arguments, and those in the third
    // parse them. That is how one name can both show and change a setting.
    static const CommandTable<C> rows{
        {"NPWD", nullptr, nullptr, &C::setPassword},
        {"NPAUTH", nullptr, nullptr, &C::authenticate},
        {"NACFG", nullptr, &C::getAccess, &C::setAccess},
        {"NMCFG", nullptr, &C::getMirror, &C::setMirror},
        {"NCCFG", nullptr, &C::getCounterConfig, &C::setCounterConfig},
        {"NDCFG", nullptr, &C::getModulation, &C::setModulation},
        {"NCNT", &C::readCounter},
        {"NCLK", &C::lockConfiguration, &C::getLock},
        {"NBLK", nullptr, nullptr, &C::freezeLockBit},
        {"NLK", nullptr, nullptr, &C::lockPage},
    };
    return rows;
}

std::optional<bool> HfNtagCommands::execute(const AtCommand& command, Reply& reply) {
    return table().run(*this, command, reply);
}

// Passing mirror as true also demands a tag kind with the mirror feature; the counter commands use
// it as well as the mirror ones.
HfTag* HfNtagCommands::configurableTag(const QByteArray& name, Reply& reply, bool mirror) {
    HfTag* tag = m_state.tagFor(name, reply, HfMemory::UltralightPages);
    if (tag == nullptr) {
        return nullptr;
    }
    if (!tag->kind->hasConfiguration() || (mirror && !tag->kind->mirror)) {
        refuse(reply, name, "NOT SUPPORTED BY " + tag->kind->typeWord);
        return nullptr;
    }
    return tag;
}

// The bytes read into page are not used: the reads are there for their access checks, and the
// configuration is then built from the tag. Both pages must be readable, even if the caller wants
// a field from just one.
std::optional<NtagConfig> HfNtagCommands::readConfig(const QByteArray& name, HfTag& tag,
                                                     Reply& reply) {
    HfBlockAccess access(m_state, tag);
    QByteArray page;
    for (const int offset : {0, 1}) {
        if (const auto denied = access.read(tag.kind->configPage + offset, page)) {
            refuse(reply, name, denied->reason);
            return std::nullopt;
        }
    }
    return NtagConfig(tag);
}

bool HfNtagCommands::writeConfig(const QByteArray& name, HfTag& tag, const NtagConfig& config,
                                 Reply& reply) {
    const HfBlockAccess access(m_state, tag);
    const int cfg = tag.kind->configPage;
    // Both pages pass the checks before either changes: a new AUTH0 written to the first must
    // not lock the reader out of the second halfway through.
    for (const int offset : {0, 1}) {
        if (const auto denied = access.writable(cfg + offset)) {
            return refuse(reply, name, denied->reason);
        }
    }
    // setBlock is called directly because the loop above has already done the checks for both
    // pages.
    tag.setBlock(cfg, config.cfg0());
    tag.setBlock(cfg + 1, config.cfg1());
    return true;
}

// The password and its acknowledge sit in the two pages after the configuration: with configPage
// 41 they are pages 43 and 44. Both are checked before either is written, so a refusal never
// leaves a new password with the old acknowledge.
bool HfNtagCommands::setPassword(const AtCommand& command, Reply& reply) {
    HfTag* tag = configurableTag("NPWD", reply);
    if (tag == nullptr) {
        return false;
    }
    const QList<QByteArray>& args = command.arguments;
    if (args.size() != 2 || !fixedHex(args[0], kPasswordHexDigits) ||
        !fixedHex(args[1], kAcknowledgeHexDigits)) {
        return refuse(reply, "NPWD", "INVALID ARGUMENTS");
    }
    const HfBlockAccess access(m_state, *tag);
    const int pwd = tag->kind->configPage + 2;
    for (const int page : {pwd, pwd + 1}) {
        if (const auto denied = access.writable(page)) {
            return refuse(reply, "NPWD", denied->reason);
        }
    }
    tag->setBlock(pwd, QByteArray::fromHex(args[0]));
    // The acknowledge has only two bytes, so two zero bytes fill up the four-byte page.
    tag->setBlock(pwd + 1, QByteArray::fromHex(args[1]) + QByteArray(2, '\0'));
    return true;
}

bool HfNtagCommands::authenticate(const AtCommand& command, Reply& reply) {
    HfTag* tag = configurableTag("NPAUTH", reply);
    if (tag == nullptr) {
        return false;
    }
    if (!fixedHex(command.argumentText, kPasswordHexDigits)) {
        return refuse(reply, "NPAUTH", "INVALID ARGUMENTS");
    }
    // A wrong password gets no acknowledge from the tag: the reader reports nothing but OK.
    const auto acknowledge =
        HfBlockAccess(m_state, *tag).verifyPassword(QByteArray::fromHex(command.argumentText));
    // The command succeeds either way, so the missing +NPAUTH line is the only sign of a wrong
    // password.
    if (acknowledge) {
        reply.add("+NPAUTH: " + acknowledge->toHex().toUpper());
    }
    return true;
}

bool HfNtagCommands::getAccess(const AtCommand&, Reply& reply) {
    HfTag* tag = configurableTag("NACFG", reply);
    // Covers two failures with one test below: no suitable tag, or configuration pages that cannot
    // be read. Either way the reply already says why.
    const auto config = tag ? readConfig("NACFG", *tag, reply) : std::nullopt;
    if (!config) {
        return false;
    }
    reply.add("+NACFG: " + QByteArray::number(config->auth0()) + ',' +
              bit(config->readProtected()) + ',' + QByteArray::number(config->authLimit()));
    return true;
}

bool HfNtagCommands::setAccess(const AtCommand& command, Reply& reply) {
    HfTag* tag = configurableTag("NACFG", reply);
    if (tag == nullptr) {
        return false;
    }
    const QList<QByteArray>& args = command.arguments;
    const bool count = args.size() == 3;
    // The start page is not compared with the tag's size; the full range of one byte is accepted.
    const auto page = count ? decimalArgument(args[0], 0, 255) : std::nullopt;
    const auto protect = count ? bitArgument(args[1]) : std::nullopt;
    const auto limit = count ? decimalArgument(args[2], 0, kMaxAuthLimit) : std::nullopt;
    if (!page || !protect || !limit) {
        return refuse(reply, "NACFG", "INVALID ARGUMENTS");
    }
    // Starting from the tag's present configuration keeps the settings this command does not name,
    // such as the mirror and the counter.
    NtagConfig config(*tag);
    config.setAccess(*page, *protect, *limit);
    return writeConfig("NACFG", *tag, config, reply);
}

bool HfNtagCommands::getMirror(const AtCommand&, Reply& reply) {
    HfTag* tag = configurableTag("NMCFG", reply, true);
    const auto config = tag ? readConfig("NMCFG", *tag, reply) : std::nullopt;
    if (!config) {
        return false;
    }
    // Indexing by mirror value works only while kMirrorWords keeps its order.
    reply.add("+NMCFG: " + QByteArray(kMirrorWords[config->mirror()].word) + ',' +
              QByteArray::number(config->mirrorPage()) + ',' +
              QByteArray::number(config->mirrorByte()));
    return true;
}

bool HfNtagCommands::setMirror(const AtCommand& command, Reply& reply) {
    HfTag* tag = configurableTag("NMCFG", reply, true);
    if (tag == nullptr) {
        return false;
    }
    const QList<QByteArray>& args = command.arguments;
    const bool count = args.size() == 3;
    std::optional<int> mirror;
    // A wrong count or an unknown word leaves mirror empty, which the check below refuses. The
    // words must match exactly, including case.
    for (const MirrorWord& entry : kMirrorWords) {
        if (count && args[0] == entry.word) {
            mirror = entry.mirror;
        }
    }
    // The mirror has to start in user memory; page 0 leaves it nowhere, as when it is off.
    const auto page = count ? decimalArgument(args[1], 0, tag->kind->lastUserPage) : std::nullopt;
    const auto byte = count ? decimalArgument(args[2], 0, kMaxMirrorByte) : std::nullopt;
    // Pages 1 to 3 are refused whatever the mirror word is: UID at page 4 passes, UID at page 2
    // does not, and page 0 passes with any word.
    if (!mirror || !page || !byte || (*page != 0 && *page < kFirstUserPage)) {
        return refuse(reply, "NMCFG", "INVALID ARGUMENTS");
    }
    NtagConfig config(*tag);
    config.setMirror(*mirror, *page, *byte);
    return writeConfig("NMCFG", *tag, config, reply);
}

bool HfNtagCommands::getCounterConfig(const AtCommand&, Reply& reply) {
    HfTag* tag = configurableTag("NCCFG", reply, true);
    const auto config = tag ? readConfig("NCCFG", *tag, reply) : std::nullopt;
    if (!config) {
        return false;
    }
    reply.add("+NCCFG: " + bit(config->counterEnabled()) + ',' + bit(config->counterProtected()));
    return true;
}

bool HfNtagCommands::setCounterConfig(const AtCommand& command, Reply& reply) {
    HfTag* tag = configurableTag("NCCFG", reply, true);
    if (tag == nullptr) {
        return false;
    }
    const QList<QByteArray>& args = command.arguments;
    // Both arguments are required, so one flag cannot be changed without stating the other.
    const auto enabled = args.size() == 2 ? bitArgument(args[0]) : std::nullopt;
    const auto protect = args.size() == 2 ? bitArgument(args[1]) : std::nullopt;
    if (!enabled || !protect) {
        return refuse(reply, "NCCFG", "INVALID ARGUMENTS");
    }
    NtagConfig config(*tag);
    config.setCounter(*enabled, *protect);
    return writeConfig("NCCFG", *tag, config, reply);
}

bool HfNtagCommands::getModulation(const AtCommand&, Reply& reply) {
    HfTag* tag = configurableTag("NDCFG", reply);
    const auto config = tag ? readConfig("NDCFG", *tag, reply) : std::nullopt;
    if (!config) {
        return false;
    }
    reply.add("+NDCFG: " + bit(config->strongModulation()));
    return true;
}

bool HfNtagCommands::setModulation(const AtCommand& command, Reply& reply) {
    HfTag* tag = configurableTag("NDCFG", reply);
    if (tag == nullptr) {
        return false;
    }
    const auto enabled = bitArgument(command.argumentText);
    if (!enabled) {
        return refuse(reply, "NDCFG", "INVALID ARGUMENTS");
    }
    // The whole configuration is loaded and written back, so even this single flag needs both
    // pages to be writable.
    NtagConfig config(*tag);
    config.setStrongModulation(*enabled);
    return writeConfig("NDCFG", *tag, config, reply);
}

bool HfNtagCommands::readCounter(const AtCommand&, Reply& reply) {
    HfTag* tag = configurableTag("NCNT", reply, true);
    if (tag == nullptr) {
        return false;
    }
    // Built straight from the tag and not through readConfig, so the counter depends on its own
    // two flags and not on whether the configuration pages can be read.
    const NtagConfig config(*tag);
    if (!config.counterEnabled()) {
        return refuse(reply, "NCNT", "NFC COUNTER DISABLED");
    }
    // Needs a password check that succeeded earlier. A disabled counter is reported first, whether
    // or not the reader is authenticated.
    if (config.counterProtected() && !m_state.passwordVerified) {
        return refuse(reply, "NCNT", "NOT AUTHENTICATED");
    }
    reply.add("+NCNT: " + QByteArray::number(tag->nfcCounter));
    return true;
}

bool HfNtagCommands::getLock(const AtCommand&, Reply& reply) {
    HfTag* tag = configurableTag("NCLK", reply);
    const auto config = tag ? readConfig("NCLK", *tag, reply) : std::nullopt;
    if (!config) {
        return false;
    }
    reply.add("+NCLK: " + bit(config->locked()));
    return true;
}

// Shares its name with getLock: the form without arguments sets the lock, and the read form shows
// it.
bool HfNtagCommands::lockConfiguration(const AtCommand&, Reply& reply) {
    HfTag* tag = configurableTag("NCLK", reply);
    if (tag == nullptr) {
        return false;
    }
    NtagConfig config(*tag);
    // Locking what is locked already changes nothing and is no error.
    if (config.locked()) {
        // Returning here skips writeConfig and its access checks, so repeating the command does
        // not depend on the pages still being writable.
        return true;
    }
    config.lock();
    return writeConfig("NCLK", *tag, config, reply);
}

std::optional<int> HfNtagCommands::lockablePage(const QByteArray& name, HfTag& tag,
                                                const AtCommand& command, Reply& reply) {
    // The parser accepts any non-negative int so that a page outside the range gets the message
    // with the allowed range. With a last user page of 39, page 2 is answered with [3-39], while
    // text that is no number gets INVALID ARGUMENTS.
    const auto page = decimalArgument(command.argumentText, 0, std::numeric_limits<int>::max());
    if (!page) {
        refuse(reply, name, "INVALID ARGUMENTS");
        return std::nullopt;
    }
    if (*page < kFirstLockablePage || *page > tag.kind->lastUserPage) {
        refuse(reply, name,
               "Illegal block for " + tag.kind->typeWord + ": " + QByteArray::number(*page) + " [" +
                   QByteArray::number(kFirstLockablePage) + "-" +
                   QByteArray::number(tag.kind->lastUserPage) + "]");
        return std::nullopt;
    }
    return page;
}

// Uses tagFor and not configurableTag, since page locks do not need configuration pages. Freezing
// does not lock the page; it stops lockPage from locking it later, and a page that is locked
// already stays locked.
bool HfNtagCommands::freezeLockBit(const AtCommand& command, Reply& reply) {
    HfTag* tag = m_state.tagFor("NBLK", reply, HfMemory::UltralightPages);
    const auto page = tag ? lockablePage("NBLK", *tag, command, reply) : std::nullopt;
    if (!page) {
        return false;
    }
    tag->frozenLockBits.insert(*page);
    return true;
}

bool HfNtagCommands::lockPage(const AtCommand& command, Reply& reply) {
    HfTag* tag = m_state.tagFor("NLK", reply, HfMemory::UltralightPages);
    const auto page = tag ? lockablePage("NLK", *tag, command, reply) : std::nullopt;
    if (!page) {
        return false;
    }
    // Tested before the frozen bit, so a page that was locked and then frozen still answers OK.
    // The other order would refuse a lock that is already in place.
    if (tag->lockedBlocks.contains(*page)) {
        return true;
    }
    // A frozen lock bit can no longer be set: the page stays writable for good.
    if (tag->frozenLockBits.contains(*page)) {
        return refuse(reply, "NLK", "LOCK BIT FROZEN");
    }
    // The lock is kept for this page alone, and no command here takes it back.
    tag->lockedBlocks.insert(*page);
    return true;
}

}  // namespace tagbench::sim

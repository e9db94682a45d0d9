/*
 * Carries out the commands that read, write, lock and kill UHF tags or change their passwords,
 * directly on the tags of the shared population. The handlers follow one path: check all
 * arguments, find the tags that match the mask, then add one reply line per tag with that tag's
 * own outcome. Invalid arguments refuse the whole command before any tag is touched, whereas a
 * locked bank, an overrun or a wrong password concerns one tag and the loop goes on. Lock states
 * and passwords set by one command decide what later ones may do.
 */
#include "uhf_memory_commands.h"

#include <QFile>

#include "at_arguments.h"

namespace tagbench::sim {

namespace {

struct BankWord {
    const char* word;
    UhfBank bank;
};

const BankWord kBankWords[] = {
    {"EPC", UhfBank::Epc},           {"TID", UhfBank::Tid},
    {"USR", UhfBank::User},          {"LCK", UhfBank::AccessPassword},
    {"KILL", UhfBank::KillPassword}, {"PC", UhfBank::Pc},
};

std::optional<UhfBank> bankOf(const QByteArray& word) {
    for (const BankWord& entry : kBankWords) {
        if (word == entry.word) {
            return entry.bank;
        }
    }
    return std::nullopt;
}

// The two password banks are left out, so READ and WRT refuse them; a password is changed through
// setPassword instead.
bool isMemoryBank(UhfBank bank) {
    return bank == UhfBank::Epc || bank == UhfBank::Tid || bank == UhfBank::User ||
           bank == UhfBank::Pc;
}

// A PC word whose length bits announce more EPC than the tag's memory holds.
bool overruns(const UhfTag& tag, UhfBank bank, int start, const QByteArray& bytes) {
    // Only the first byte of the PC bank carries the length, so a write that starts further on
    // needs no check here.
    if (bank != UhfBank::Pc || start != 0 || bytes.isEmpty()) {
        return false;
    }
    // The top five bits count words of two bytes. A first byte of 0x30 gives 6 words, which fit a
    // 12-byte EPC memory; 0x40 gives 8 words, or 16 bytes, and overruns it.
    const int words = (static_cast<unsigned char>(bytes.at(0)) >> 3) & 0x1F;
    return words * 2 > tag.epc.size();
}

// The TID comes first because WRT cannot change it, so the lines of one tag can be matched while
// its EPC changes. A file that cannot be opened is passed over, and the tag keeps its new content.
void logWrite(const QString& file, const UhfTag& tag) {
    if (file.isEmpty()) {
        return;
    }
    QFile log(file);
    if (log.open(QIODevice::Append)) {
        log.write(tag.tidHex + ',' + tag.epcHex + '\n');
    }
}

// Passwords are 32 bits, written as eight hex digits.
std::optional<quint32> password(const QByteArray& text) {
    // Checked before converting because toUInt returns 0 on failure, which could not be told from
    // the valid password 00000000.
    if (text.size() != 8 || !isHex(text)) {
        return std::nullopt;
    }
    return text.toUInt(nullptr, 16);
}

// An empty mask addresses every tag.
bool validMask(const QByteArray& mask) {
    return mask.isEmpty() || isHex(mask);
}

// The arguments of a password change, checked at once into plain values (the optimiser cannot
// follow optionals made under a condition and read behind a later check).
struct PasswordChange {
    UhfBank bank;
    quint32 access;
    quint32 next;
};

std::optional<PasswordChange> passwordChange(const QList<QByteArray>& args) {
    // The arguments are bank, current access password, new password and mask. The mask is checked
    // but not returned; the size check is what lets setPassword read args[3] afterwards.
    if (args.size() != 4 || !validMask(args[3])) {
        return std::nullopt;
    }
    const std::optional<UhfBank> bank = bankOf(args[0]);
    const std::optional<quint32> access = password(args[1]);
    const std::optional<quint32> next = password(args[2]);
    if (!bank || !access || !next) {
        return std::nullopt;
    }
    if (*bank != UhfBank::AccessPassword && *bank != UhfBank::KillPassword) {
        return std::nullopt;
    }
    return PasswordChange{*bank, *access, *next};
}

// Bounds start and length alike, so their sum stays at or below 131072 and cannot overflow an int.
constexpr int kMaxOffset = 1 << 16;

}  // namespace

const CommandTable<UhfMemoryCommands>& UhfMemoryCommands::table() {
    using C = UhfMemoryCommands;
    static const CommandTable<C> rows{
        {"READ", nullptr, nullptr, &C::read},
        {"WRT", nullptr, nullptr, &C::write},
        {"LCK", nullptr, nullptr, &C::lock},
        {"ULCK", nullptr, nullptr, &C::unlock},
        {"PLCK", nullptr, nullptr, &C::lockPermanently},
        {"KILL", nullptr, nullptr, &C::kill},
        {"PWD", nullptr, nullptr, &C::setPassword},
    };
    return rows;
}

std::optional<bool> UhfMemoryCommands::execute(const AtCommand& command, Reply& reply) {
    return table().run(*this, command, reply);
}

// Finding no tag is a valid answer and not a refusal, so the callers return true after this line
// has been added.
bool UhfMemoryCommands::noTags(const QList<int>& tags, const QByteArray& name, Reply& reply) {
    if (!tags.isEmpty()) {
        return false;
    }
    reply.add("+" + name + ": <NO TAGS FOUND>");
    return true;
}

bool UhfMemoryCommands::read(const AtCommand& command, Reply& reply) {
    const QList<QByteArray>& args = command.arguments;
    if (args.size() != 4) {
        return refuse(reply, "READ", "INVALID ARGUMENTS");
    }
    const auto bank = bankOf(args[0]);
    const auto start = decimalArgument(args[1], 0, kMaxOffset);
    const auto length = decimalArgument(args[2], 0, kMaxOffset);
    if (!bank || !isMemoryBank(*bank) || !start || !length || !validMask(args[3])) {
        return refuse(reply, "READ", "INVALID ARGUMENTS");
    }
    const QList<int> tags = m_state.population.matching(args[3]);
    if (noTags(tags, "READ", reply)) {
        return true;
    }
    for (const int index : tags) {
        UhfTag& tag = m_state.population.tags()[index];
        const QByteArray& memory = tag.memory(*bank);
        // A length of 0 means the rest of the bank. For a 12-byte bank, start 4 then gives 8
        // bytes, while start 12 gives 0 and is answered with MEM_OVERRUN, as is a start beyond the
        // end.
        const int count = *length == 0 ? static_cast<int>(memory.size()) - *start : *length;
        if (count <= 0 || *start + count > memory.size()) {
            reply.add("+READ: " + tag.epcHex + ",MEM_OVERRUN");
            continue;
        }
        reply.add("+READ: " + tag.epcHex + ",OK," + memory.mid(*start, count).toHex().toUpper());
    }
    return true;
}

bool UhfMemoryCommands::write(const AtCommand& command, Reply& reply) {
    const QList<QByteArray>& args = command.arguments;
    if (args.size() != 4) {
        return refuse(reply, "WRT", "INVALID ARGUMENTS");
    }
    const auto bank = bankOf(args[0]);
    const auto start = decimalArgument(args[1], 0, kMaxOffset);
    const QByteArray& data = args[2];
    // An odd number of digits would leave half a byte, so it is refused before fromHex runs.
    if (!bank || !isMemoryBank(*bank) || !start || !isHex(data) || data.size() % 2 != 0 ||
        !validMask(args[3])) {
        return refuse(reply, "WRT", "INVALID ARGUMENTS");
    }
    const QByteArray bytes = QByteArray::fromHex(data);
    const QList<int> tags = m_state.population.matching(args[3]);
    if (noTags(tags, "WRT", reply)) {
        return true;
    }
    for (const int index : tags) {
        UhfTag& tag = m_state.population.tags()[index];
        // Copied before the write, because writing the EPC bank changes epcHex and the reply has
        // to name the tag as the client knew it.
        const QByteArray epc = tag.epcHex;
        QByteArray& memory = tag.memory(*bank);
        // The TID counts as locked whatever its lock state. The lock is tested before the size, so
        // data too long for a locked bank is answered with MEM_LOCKED.
        if (*bank == UhfBank::Tid || tag.lock(*bank) != LockState::Unlocked) {
            reply.add("+WRT: " + epc + ",MEM_LOCKED");
        } else if (*start + bytes.size() > memory.size() || overruns(tag, *bank, *start, bytes)) {
            reply.add("+WRT: " + epc + ",MEM_OVERRUN");
        } else {
            // As many bytes are put in as are taken out, so the size of the bank stays the same.
            // The hex texts must be refreshed before logWrite, which records the new EPC.
            memory.replace(*start, bytes.size(), bytes);
            tag.refreshHex();
            reply.add("+WRT: " + epc + ",OK");
            if (*bank == UhfBank::Epc || *bank == UhfBank::Pc) {
                logWrite(m_state.writeLog, tag);
            }
        }
    }
    return true;
}

// Shared by the three lock commands, which differ only in the step they pass as apply. It receives
// the state by reference, changes it where allowed and returns the outcome text for the reply.
bool UhfMemoryCommands::changeLock(const AtCommand& command, Reply& reply,
                                   QByteArray (*apply)(LockState& state)) {
    const QList<QByteArray>& args = command.arguments;
    // With a wrong argument count, bank stays empty and the check below stops before it reaches
    // args[2].
    const auto bank = args.size() == 3 ? bankOf(args[0]) : std::nullopt;
    const auto access = args.size() == 3 ? password(args[1]) : std::nullopt;
    if (!bank || !access || !validMask(args[2])) {
        return refuse(reply, command.name, "INVALID ARGUMENTS");
    }
    const QList<int> tags = m_state.population.matching(args[2]);
    if (noTags(tags, command.name, reply)) {
        return true;
    }
    for (const int index : tags) {
        UhfTag& tag = m_state.population.tags()[index];
        // apply runs only when the access password matches, so a wrong one leaves the lock state
        // as it was.
        const QByteArray outcome =
            tag.accessPassword != *access ? QByteArray("ACCESS_ERROR") : apply(tag.lock(*bank));
        reply.add("+" + command.name + ": " + tag.epcHex + ',' + outcome);
    }
    return true;
}

bool UhfMemoryCommands::lock(const AtCommand& command, Reply& reply) {
    return changeLock(command, reply, [](LockState& state) -> QByteArray {
        // A permanently locked bank keeps its stronger state and still answers OK.
        if (state != LockState::PermaLocked) {
            state = LockState::Locked;
        }
        return "OK";
    });
}

bool UhfMemoryCommands::unlock(const AtCommand& command, Reply& reply) {
    return changeLock(command, reply, [](LockState& state) -> QByteArray {
        // Nothing here leads out of PermaLocked: lock keeps it and unlock refuses it.
        if (state == LockState::PermaLocked) {
            return "MEM_LOCKED";
        }
        state = LockState::Unlocked;
        return "OK";
    });
}

bool UhfMemoryCommands::lockPermanently(const AtCommand& command, Reply& reply) {
    return changeLock(command, reply, [](LockState& state) -> QByteArray {
        state = LockState::PermaLocked;
        return "OK";
    });
}

bool UhfMemoryCommands::kill(const AtCommand& command, Reply& reply) {
    const QList<QByteArray>& args = command.arguments;
    const auto given = args.size() == 2 ? password(args[0]) : std::nullopt;
    if (!given || !validMask(args[1])) {
        return refuse(reply, "KILL", "INVALID ARGUMENTS");
    }
    const QList<int> tags = m_state.population.matching(args[1]);
    if (noTags(tags, "KILL", reply)) {
        return true;
    }
    for (const int index : tags) {
        UhfTag& tag = m_state.population.tags()[index];
        // A tag whose kill password is zero cannot be killed.
        const bool killable = tag.killPassword != 0 && tag.killPassword == *given;
        // A wrong password and a zero kill password get the same ACCESS_ERROR. Neither the access
        // password nor a lock state plays a part in killing.
        if (killable) {
            tag.killed = true;
        }
        reply.add("+KILL: " + tag.epcHex + (killable ? ",OK" : ",ACCESS_ERROR"));
    }
    return true;
}

bool UhfMemoryCommands::setPassword(const AtCommand& command, Reply& reply) {
    const QList<QByteArray>& args = command.arguments;
    const std::optional<PasswordChange> change = passwordChange(args);
    if (!change) {
        return refuse(reply, "PWD", "INVALID ARGUMENTS");
    }
    const QList<int> tags = m_state.population.matching(args[3]);
    if (noTags(tags, "PWD", reply)) {
        return true;
    }
    for (const int index : tags) {
        UhfTag& tag = m_state.population.tags()[index];
        QByteArray outcome = "OK";
        // The password is tested before the lock, so a client without it does not learn that the
        // bank is permanently locked.
        if (tag.accessPassword != change->access) {
            outcome = "ACCESS_ERROR";
        } else if (tag.lock(change->bank) == LockState::PermaLocked) {
            // Only PermaLocked blocks the change. A bank that is merely Locked accepts a new
            // password, since the access password has just been matched.
            outcome = "MEM_LOCKED";
        } else if (change->bank == UhfBank::KillPassword) {
            tag.killPassword = change->next;
        } else {
            tag.accessPassword = change->next;
        }
        reply.add("+PWD: " + tag.epcHex + ',' + outcome);
    }
    return true;
}

}  // namespace tagbench::sim

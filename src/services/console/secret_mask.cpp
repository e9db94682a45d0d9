/*
 * Hides secrets in protocol lines before they are recorded. A sent command is matched against a
 * table that says which comma-separated arguments are secret; one that matches no entry is passed
 * to SecretWrites, and received lines go to SecretReads.
 */
#include "services/console/secret_mask.h"

#include <array>

#include "services/console/secret_reads.h"
#include "services/console/secret_writes.h"

namespace tagbench::services {

namespace {

struct SecretCommand {
    const char* prefix;
    // Bit i set: argument i (counted from 0, split at ",") is a secret.
    unsigned secretArguments;
    // When set, only an argument starting with this text (either case) is a secret, and only
    // the part after it.
    const char* head = nullptr;
};

// Each prefix includes the "=", so only the form of a command that carries arguments matches.
constexpr std::array kSecretCommands{
    SecretCommand{"AT+LCK=", 1u << 1},
    SecretCommand{"AT+ULCK=", 1u << 1},
    SecretCommand{"AT+PLCK=", 1u << 1},
    SecretCommand{"AT+KILL=", 1u << 0},
    SecretCommand{"AT+PWD=", (1u << 1) | (1u << 2)},
    SecretCommand{"AT+AUT=", 1u << 1},
    SecretCommand{"AT+SKO=", (1u << 1) | (1u << 2)},
    SecretCommand{"AT+NPWD=", 1u << 0},
    SecretCommand{"AT+NPAUTH=", 1u << 0},
    SecretCommand{"AT+REQ14=", 1u << 0, "1B"},
};

// Half-open range: from equal to to changes nothing.
void maskRange(QString& text, qsizetype from, qsizetype to) {
    for (qsizetype i = from; i < to; ++i) {
        text[i] = QLatin1Char('*');
    }
}

}  // namespace

QString maskSecrets(const QString& command) {
    for (const SecretCommand& secret : kSecretCommands) {
        const QLatin1String prefix(secret.prefix);
        if (!command.startsWith(prefix)) {
            continue;
        }
        QString masked = command;
        qsizetype start = prefix.size();
        // Stars replace characters one for one, so the positions stay valid while masking. For
        // "AT+LCK=0,11223344" argument 0 spans 7 to 8 and argument 1 spans 9 to 17, giving
        // "AT+LCK=0,********"; start then becomes 18, past the size of 17, and the loop ends.
        for (int argument = 0; start <= masked.size(); ++argument) {
            qsizetype end = masked.indexOf(QLatin1Char(','), start);
            if (end < 0) {
                end = masked.size();
            }
            if ((secret.secretArguments & (1u << argument)) != 0) {
                qsizetype from = start;
                if (secret.head != nullptr) {
                    const QLatin1String head(secret.head);
                    const bool matches = QStringView(masked)
                                             .sliced(start, end - start)
                                             .startsWith(head, Qt::CaseInsensitive);
                    // Without the head the range is empty and the argument stays readable. With
                    // it, "AT+REQ14=1BA1B2C3D4" becomes "AT+REQ14=1B********".
                    from = matches ? start + head.size() : end;
                }
                maskRange(masked, from, end);
            }
            start = end + 1;
        }
        return masked;
    }
    return SecretWrites::masked(command);
}

QString maskReceivedSecrets(const QString& line) {
    return SecretReads::masked(line);
}

}  // namespace tagbench::services

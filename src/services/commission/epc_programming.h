#pragma once

#include <QString>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace tagbench::reader {
class UhfReader;
}  // namespace tagbench::reader

namespace tagbench::services {

// What goes onto one tag: the EPC it shows now, the new one (whole words of upper-case hex), and
// optionally an access password (eight hex digits, replacing the factory one) and the EPC lock.
struct EpcProgram {
    QString oldEpc;
    QString epc;
    QString accessPassword;
    bool lockEpc = false;
};

// How writing one tag went: an empty problem when every step succeeded, and the milliseconds of
// the write (with the PC word's length bits) and of the read-back (with the password and lock).
struct EpcProgramOutcome {
    QString problem;
    qint64 writeMs = 0;
    qint64 verifyMs = 0;
};

// Writes the EPC, and the PC word's length bits when the length changes; reads it back under the
// new EPC and compares; then sets the password and the lock where asked. Stops at the first step
// that fails and names it. Never throws. `clock` gives milliseconds of a monotonic clock (a
// steady clock when empty); it is called between the steps, so it must not reach an object that
// may go away meanwhile.
QCoro::Task<EpcProgramOutcome> programEpc(std::shared_ptr<reader::UhfReader> reader,
                                          EpcProgram program, std::function<qint64()> clock);

}  // namespace tagbench::services

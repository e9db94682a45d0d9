#include "fuzz_support.h"

#include <QLoggingCategory>
#include <algorithm>

namespace tagbench::fuzz {

void ensureApplication() {
    static int argc = 1;
    static char name[] = "tagbench-fuzz";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        // Warnings about hostile lines are expected by the thousand; they would only slow the run.
        QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
        new QCoreApplication(argc, argv);
    }
}

QByteArray FuzzInput::bytes(std::size_t count) {
    count = std::min(count, m_size - m_pos);
    QByteArray out(reinterpret_cast<const char*>(m_data + m_pos), qsizetype(count));
    m_pos += count;
    return out;
}

QByteArray FuzzInput::until(char separator) {
    const std::size_t start = m_pos;
    while (m_pos < m_size && m_data[m_pos] != std::uint8_t(separator)) {
        ++m_pos;
    }
    QByteArray out(reinterpret_cast<const char*>(m_data + start), qsizetype(m_pos - start));
    if (m_pos < m_size) {
        ++m_pos;
    }
    return out;
}

QCoro::Task<bool> FuzzTransport::connect(device::ErrorCallback) {
    m_connected = true;
    co_return true;
}

QCoro::Task<void> FuzzTransport::disconnect() {
    m_connected = false;
    co_return;
}

bool FuzzTransport::write(const QByteArray& bytes) {
    ++writes;
    if (failWrites || !m_connected) {
        return false;
    }
    if (onWrite) {
        onWrite(bytes);
    }
    return true;
}

}  // namespace tagbench::fuzz

// Before the first input: every target runs quietly, with its application object in place.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tagbench::fuzz::ensureApplication();
    return 0;
}

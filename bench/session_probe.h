#pragma once

// What the long-session benchmark measures its phases with: how late a 5 ms timer comes, the
// process's CPU time, resident memory and bytes written, and a watcher that reads the log file
// whenever it was replaced and notes how many sightings it holds.

#include <sys/resource.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace tagbench::bench {

inline double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

inline double cpuSeconds(int who = RUSAGE_SELF) {
    rusage usage{};
    getrusage(who, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A field of a /proc/self file ("VmRSS" of status, "wchar" of io) as a number.
inline double procField(const char* file, const char* field) {
    QFile status(QString::fromLatin1(file));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble();
        }
    }
    return 0;
}

inline double statusMb(const char* field) {
    return procField("/proc/self/status", field) / 1024.0;
}

inline double bytesWritten() {
    return procField("/proc/self/io", "wchar");
}

inline double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto at = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

// How late each tick of a 5 ms timer came, while recording.
class LatenessProbe {
public:
    static constexpr int kProbeMs = 5;

    LatenessProbe() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kProbeMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_last = m_clock.nsecsElapsed();
        m_timer.start();
    }

    // The first tick counts from now: what ran before the phase is not its lateness.
    void record() {
        m_last = m_clock.nsecsElapsed();
        m_samples.clear();
        m_samples.reserve(1 << 16);
        m_recording = true;
    }
    std::vector<double> take() {
        m_recording = false;
        return std::move(m_samples);
    }

private:
    void tick() {
        const qint64 now = m_clock.nsecsElapsed();
        const double late = static_cast<double>(now - m_last) / 1e6 - kProbeMs;
        m_last = now;
        if (m_recording) {
            m_samples.push_back(std::max(0.0, late));
        }
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    bool m_recording = false;
    std::vector<double> m_samples;
};

// Reads the log file on a thread of its own whenever it was replaced, and notes when it saw each
// version and the sightings it holds (the sum of its last column). Its own CPU time is kept apart
// so that the program's can be told without it.
class LogWatcher {
public:
    struct Version {
        qint64 seenNs;
        qint64 sightings;
    };

    LogWatcher(QString path, const QElapsedTimer& clock)
        : m_path(std::move(path)), m_clock(clock), m_thread([this] { run(); }) {}
    ~LogWatcher() {
        m_stop = true;
        m_thread.join();
    }

    std::vector<Version> versions() {
        const std::lock_guard lock(m_mutex);
        return m_versions;
    }
    double ownCpuSeconds() const { return m_cpuUs.load() / 1e6; }

private:
    void run() {
        QDateTime lastModified;
        while (!m_stop) {
            const QFileInfo info(m_path);
            if (info.exists() && info.lastModified() != lastModified) {
                lastModified = info.lastModified();
                const qint64 seen = m_clock.nsecsElapsed();
                const qint64 sightings = sumOfLastColumn();
                const std::lock_guard lock(m_mutex);
                m_versions.push_back({seen, sightings});
            }
            m_cpuUs = static_cast<qint64>(cpuSeconds(RUSAGE_THREAD) * 1e6);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    qint64 sumOfLastColumn() const {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly)) {
            return 0;
        }
        const QByteArray text = file.readAll();
        qint64 total = 0;
        const char* data = text.constData();
        const char* end = data + text.size();
        // Skip the header line; every other line ends in its count.
        const char* line = static_cast<const char*>(std::memchr(data, '\n', text.size()));
        while (line && line < end) {
            const char* next =
                static_cast<const char*>(std::memchr(line + 1, '\n', end - line - 1));
            const char* lineEnd = next ? next : end;
            const char* comma = lineEnd;
            while (comma > line && *(comma - 1) != ',') {
                --comma;
            }
            total += QByteArray(comma, lineEnd - comma).toLongLong();
            line = next;
        }
        return total;
    }

    QString m_path;
    const QElapsedTimer& m_clock;
    std::atomic<bool> m_stop = false;
    std::atomic<qint64> m_cpuUs = 0;
    std::mutex m_mutex;
    std::vector<Version> m_versions;
    std::thread m_thread;
};

}  // namespace tagbench::bench

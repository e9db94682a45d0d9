/*
 * Joins two file descriptors with a background thread that polls both and copies what arrives on
 * one to the other, until an eventfd tells it to stop. A small wrapper opens a terminal in raw
 * mode to supply one such descriptor.
 */
#pragma once

// Wiring a fake serial port to the reader simulator's pseudo-terminal.

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <QByteArray>
#include <cerrno>
#include <cstdint>
#include <thread>

namespace tagbench::test {

// Copies bytes both ways between two file descriptors until destroyed.
class ByteRelay {
public:
    // The eventfd must exist before the thread polls it, which the declaration order of the
    // members ensures. Both descriptors stay the caller's and must remain open until the relay is
    // destroyed.
    ByteRelay(int a, int b) : m_stop(eventfd(0, EFD_CLOEXEC)), m_thread([=, this] { run(a, b); }) {}
    ~ByteRelay() {
        const std::uint64_t one = 1;
        // A nonzero count makes the eventfd readable and wakes the poll, which has no timeout;
        // without it join() could block forever.
        [[maybe_unused]] const ssize_t n = write(m_stop, &one, sizeof one);
        m_thread.join();
        close(m_stop);
    }
    ByteRelay(const ByteRelay&) = delete;
    ByteRelay& operator=(const ByteRelay&) = delete;

private:
    void run(int a, int b) const {
        for (;;) {
            pollfd fds[3] = {{a, POLLIN, 0}, {b, POLLIN, 0}, {m_stop, POLLIN, 0}};
            if (poll(fds, 3, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if (fds[2].revents) {
                return;
            }
            if ((fds[0].revents & POLLIN) && !copy(a, b)) {
                return;
            }
            if ((fds[1].revents & POLLIN) && !copy(b, a)) {
                return;
            }
        }
    }
    static bool copy(int from, int to) {
        char chunk[4096];
        const ssize_t count = read(from, chunk, sizeof chunk);
        if (count <= 0) {
            // End of file ends the relay, while an interrupted or empty read just returns to poll.
            return count < 0 && (errno == EAGAIN || errno == EINTR);
        }
        // A write may take only part: of 100 bytes it may accept 60, and the next pass sends 40
        // from offset 60.
        for (ssize_t done = 0; done < count;) {
            const ssize_t n = write(to, chunk + done, static_cast<size_t>(count - done));
            if (n < 0 && errno != EINTR) {
                return false;
            }
            done += n > 0 ? n : 0;
        }
        return true;
    }

    int m_stop;
    std::thread m_thread;
};

// The simulator's end of its pseudo-terminal, opened raw.
class RawTerminal {
public:
    explicit RawTerminal(const QByteArray& path)
        : m_fd(open(path.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        if (m_fd >= 0) {
            termios mode{};
            tcgetattr(m_fd, &mode);
            // Raw mode turns off echo, line buffering and newline translation, so binary frames
            // pass unchanged.
            cfmakeraw(&mode);
            tcsetattr(m_fd, TCSANOW, &mode);
        }
    }
    ~RawTerminal() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace tagbench::test

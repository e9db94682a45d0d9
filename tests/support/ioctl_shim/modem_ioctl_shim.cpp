// Preloaded into serial-port tests: a pseudo-terminal has no modem lines, so the modem-control
// ioctls that a serial library issues on every open fail there with ENOTTY. This answers them
// from a per-descriptor register instead; every other request goes to the real ioctl untouched.
#include <dlfcn.h>
#include <sys/ioctl.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>

namespace {

constexpr int maxFds = 4096;
std::atomic<int> modemBits[maxFds];

using IoctlFunction = int (*)(int, unsigned long, ...);

IoctlFunction realIoctl() {
    static const auto real = reinterpret_cast<IoctlFunction>(dlsym(RTLD_NEXT, "ioctl"));
    return real;
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);

    const int result = realIoctl()(fd, request, argument);
    if (result != -1 || errno != ENOTTY || fd < 0 || fd >= maxFds || argument == nullptr) {
        return result;
    }
    auto* bits = static_cast<int*>(argument);
    switch (request) {
        case TIOCMGET:
            *bits = modemBits[fd].load();
            return 0;
        case TIOCMSET:
            modemBits[fd] = *bits;
            return 0;
        case TIOCMBIS:
            modemBits[fd] |= *bits;
            return 0;
        case TIOCMBIC:
            modemBits[fd] &= ~*bits;
            return 0;
        default:
            errno = ENOTTY;
            return result;
    }
}

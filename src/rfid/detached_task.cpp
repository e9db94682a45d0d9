#include "rfid/detached_task.h"

namespace tagbench {

Q_LOGGING_CATEGORY(lcAsync, "tagbench.async")

QString describeException(std::exception_ptr error) {
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace tagbench

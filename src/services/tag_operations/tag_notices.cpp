/*
 * Composes the final notice texts around a tag's name; failureFor() rethrows the stored exception
 * so that its type can select the wording.
 */
#include "services/tag_operations/tag_notices.h"

#include "reader/reader_exceptions.h"

namespace tagbench::services {

QString TagNotices::successFor(const QString& tag) const {
    return success.isEmpty() ? QString() : success + tag + suffix;
}

QString TagNotices::failureFor(const std::exception_ptr& error, const QString& tag) const {
    const QString plain = failure + tag + suffix;
    if (!error) {
        return plain;
    }
    try {
        std::rethrow_exception(error);
    } catch (const reader::ReaderNoTagsException&) {
        // With noTags empty control falls to the plain text, without the reader's message even
        // when withReaderMessage is set.
        if (!noTags.isEmpty()) {
            return noTags + tag + suffix;
        }
    } catch (const reader::ReaderException& e) {
        if (withReaderMessage) {
            return plain + QStringLiteral(": ") + e.message();
        }
    } catch (...) {
    }
    return plain;
}

}  // namespace tagbench::services

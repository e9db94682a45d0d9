/*
 * Filters a field's text in place, so validation repairs the input and never rejects it.
 */
#include "ui/controls/hex_filter.h"

namespace tagbench::ui {

namespace {

bool isHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

}  // namespace

QValidator::State HexFilteringTextInputFormatter::validate(QString& input, int& pos) const {
    QString kept;
    kept.reserve(input.size());
    int newPos = 0;
    for (qsizetype i = 0; i < input.size(); ++i) {
        if (isHexDigit(input[i])) {
            kept.append(input[i]);
            // The cursor moves back by the characters dropped before it: "1g2" with the cursor at
            // 3 becomes "12" with the cursor at 2.
            if (i < pos) {
                ++newPos;
            }
        }
    }
    input = kept;
    pos = newPos;
    return Acceptable;
}

void HexFilteringTextInputFormatter::fixup(QString& input) const {
    int pos = 0;
    validate(input, pos);
}

}  // namespace tagbench::ui

#pragma once

#include <QString>
#include <QUrl>

namespace tagbench::cli {

// The forms of an "epcis" section's values, checked when the configuration is read.

// "receiving", "in_progress": lower-case letters, digits and underscores, from a letter.
bool isVocabularyWord(const QString& text);
// A scheme ("urn:", "https:") and something after it, no blanks or control characters.
bool isEpcisUri(const QString& text);
// Why a capture address cannot be used, or empty: http or https only, a host, and no
// credentials in the address itself (they would show wherever the address is shown).
QString captureUrlProblem(const QUrl& url);

}  // namespace tagbench::cli

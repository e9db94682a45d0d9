// The forms an "epcis" section's values must have: vocabulary words, URIs, capture addresses.

#include <gtest/gtest.h>

#include "epcis_checks.h"
#include "support/qstring_printer.h"

namespace tagbench::cli {
namespace {

// Each row holds both verdicts for one text, so a form that starts to pass as the wrong kind fails
// here too. Rows with two falses are neither: a capital, a leading underscore or a space spoils a
// word, while a URI needs a scheme that does not start with a digit, something after the colon and
// no space.
TEST(EpcisChecksTest, VocabularyWordsAndUris) {
    const std::tuple<const char*, bool, bool> cases[] = {
        {"receiving", true, false},
        {"in_progress", true, false},
        {"retail_selling2", true, false},
        {"Receiving", false, false},
        {"_x", false, false},
        {"in progress", false, false},
        {"urn:epc:id:sgln:0614141.00777.0", false, true},
        {"https://ref.gs1.org/cbv/BizStep-receiving", false, true},
        {"urn:", false, false},
        {"no-scheme", false, false},
        {"1x:y", false, false},
        {"urn:a b", false, false},
    };
    for (const auto& [text, word, uri] : cases) {
        EXPECT_EQ(isVocabularyWord(QString::fromUtf8(text)), word) << text;
        EXPECT_EQ(isEpcisUri(QString::fromUtf8(text)), uri) << text;
    }
}

struct UrlCase {
    const char* url;
    const char* problem;
};

TEST(EpcisChecksTest, CaptureAddressesAreHttpWithAHostAndWithoutCredentials) {
    // An empty problem means the address is accepted.
    const UrlCase cases[] = {
        {"https://epcis.example/capture", ""},
        {"http://127.0.0.1:8080/capture", ""},
        {"ftp://epcis.example/capture", "must be an http or https address"},
        {"epcis.example/capture", "must be an http or https address"},
        {"http:///capture", "names no host"},
        {"https://user:pw@epcis.example/capture",
         "must not hold credentials; give them in captureAuthFile"},
        {"https://user@epcis.example/capture",
         "must not hold credentials; give them in captureAuthFile"},
    };
    for (const UrlCase& entry : cases) {
        // Without a scheme QUrl takes "epcis.example/capture" as a relative path, so that row gets
        // the scheme message and not the one about the host. A user name alone already counts as
        // credentials.
        EXPECT_EQ(captureUrlProblem(QUrl(QString::fromUtf8(entry.url), QUrl::StrictMode)),
                  QString::fromUtf8(entry.problem))
            << entry.url;
    }
}

}  // namespace
}  // namespace tagbench::cli

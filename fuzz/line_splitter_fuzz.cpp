// The received bytes of a reader, cut into chunks at arbitrary places (empty chunks included):
// the lines must not depend on where the chunks were cut.
#include <QStringList>
#include <algorithm>

#include "device/line_splitter.h"
#include "fuzz_support.h"

using namespace tagbench;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    // A short limit lets the fuzzer reach the dropping of overlong lines.
    const qsizetype maxLength = 1 + input.byte() % 64;
    QList<qsizetype> cuts;
    for (int n = input.byte() % 16; n > 0; --n) {
        cuts.append(input.byte() % 8);
    }
    if (std::all_of(cuts.begin(), cuts.end(), [](qsizetype cut) { return cut == 0; })) {
        cuts.append(1);  // empty reads only would never get through the stream
    }
    const QByteArray stream = input.rest();

    QStringList whole;
    device::LineSplitter once([&whole](const QString& line) { whole << line; }, maxLength);
    once.feed(stream);

    QStringList chunked;
    device::LineSplitter pieces([&chunked](const QString& line) { chunked << line; }, maxLength);
    qsizetype pos = 0;
    for (qsizetype i = 0; pos < stream.size(); ++i) {
        const qsizetype length = cuts[i % cuts.size()];
        pieces.feed(stream.mid(pos, length));
        pos += length;
    }

    FUZZ_REQUIRE(whole == chunked);
    for (const QString& line : whole) {
        FUZZ_REQUIRE(line.size() <= maxLength);
        FUZZ_REQUIRE(!line.contains(u'\r') && !line.contains(u'\n'));
    }
    return 0;
}

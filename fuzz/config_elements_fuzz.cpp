// Editor text handed to every kind of configuration element.
#include "fuzz_support.h"
#include "rfid/bool_config_element.h"
#include "rfid/config_element_group.h"
#include "rfid/list_config_element.h"
#include "rfid/num_config_element.h"
#include "rfid/string_config_element.h"

using namespace tagbench;

namespace {

// What an element shows must read back as the same value.
void requireStableText(rfid::ConfigElement& element) {
    // The text goes into a copy, so the element keeps its own value to compare with.
    const rfid::ConfigElementPtr copy = element.copy();
    copy->setValueByString(element.valueText());
    FUZZ_REQUIRE(copy->valueText() == element.valueText());
    // Equal texts alone would not show that both sides hold a value.
    FUZZ_REQUIRE(copy->hasValue() == element.hasValue());
}

// The check and the value agree: a taken text becomes a value, a refused one changes nothing and
// is told in one line.
void requireCheckAgrees(const rfid::ConfigElement& element, const QString& text) {
    // Setting happens on a copy, since callers go on using the element; its text and state are
    // noted first because a refusal must leave both as they were.
    const rfid::ConfigElementPtr probe = element.copy();
    const QString before = probe->valueText();
    const bool had = probe->hasValue();
    // The list holds just the probe, so the check sees no sibling elements.
    const std::optional<QString> error = probe->setCheckedValue(text, {probe});
    if (error) {
        FUZZ_REQUIRE(probe->valueText() == before && probe->hasValue() == had);
        FUZZ_REQUIRE(!error->contains(u'\n') && !error->contains(u'\r'));
    } else {
        FUZZ_REQUIRE(probe->hasValue());
    }
}

}  // namespace

// Every element is built anew for each input, so no value carries over from one run to the next.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The explicit size keeps NUL bytes in the text instead of ending it there.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    rfid::BoolConfigElement flag(QStringLiteral("Flag"), true);
    flag.setValueByString(text);
    // The match is exact: "true" leaves a value, while "True" or an empty text must leave none,
    // although the flag was created with true.
    FUZZ_REQUIRE(flag.hasValue() == (text == u"true" || text == u"false"));

    rfid::NumConfigElement<int> whole(QStringLiteral("Whole"), 1);
    whole.setValueByString(text);
    // Text that is no whole number may leave no value, and then there is nothing to read back.
    if (whole.hasValue()) {
        requireStableText(whole);
    }
    rfid::NumConfigElement<double> real(QStringLiteral("Real"), 1.0);
    real.setValueByString(text);

    rfid::StringConfigElement words(QStringLiteral("Words"), QStringLiteral("x"));
    words.setValueByString(text);
    // Free text has no invalid form, so even an empty text or one with line breaks must come back
    // unchanged.
    FUZZ_REQUIRE(words.valueText() == text);

    rfid::ListConfigElement<int> order(QStringLiteral("Order"), QList<int>{1, 2}, {},
                                       rfid::parseIntItem);
    // Noted before the call because a list may throw on a bad piece, and the handler needs the old
    // text.
    const QString before = order.valueText();
    try {
        order.setValueByString(text);
        requireStableText(order);
    } catch (const std::exception&) {
        // A rejected piece leaves the value as it was.
        FUZZ_REQUIRE(order.valueText() == before);
    }

    rfid::NumConfigElement<int> offered(QStringLiteral("Offered"), 3);
    offered.possibleValues = [](const rfid::ConfigElementList&) { return QList<int>{0, 1, 2, 3}; };
    rfid::ListConfigElement<int> offeredOrder(QStringLiteral("Offered Order"), QList<int>{1}, {},
                                              rfid::parseIntItem);
    offeredOrder.possibleValues = offered.possibleValues;
    // The first five already carry what the text left in them, possibly no value; the two with
    // offered values still have their initial ones.
    for (const rfid::ConfigElement* element : std::initializer_list<const rfid::ConfigElement*>{
             &flag, &whole, &real, &words, &order, &offered, &offeredOrder}) {
        requireCheckAgrees(*element, text);
    }

    // The copies are taken after the text was set, so the group starts from whatever state it left
    // in each member.
    rfid::ConfigElementGroup group(QStringLiteral("Group"),
                                   {flag.copy(), whole.copy(), words.copy()}, {});
    group.setValueByString(text);
    for (rfid::ConfigElement* element : std::initializer_list<rfid::ConfigElement*>{
             &flag, &whole, &real, &words, &order, &group}) {
        (void)element->toString();
    }
    return 0;
}

/*
 * Turns two fixed colour sets into full palettes for the light and the dark theme. Both go through
 * buildPalette, so they fill the same roles and differ in their colours only. In the other
 * direction, isDarkPalette classifies a palette from elsewhere by comparing two of its colours.
 * The message colours depend on the kind of message and not on the theme.
 */
#include "ui/frame/theme_palette.h"

namespace tagbench::ui {

namespace {

// The colours that differ between themes. The designated initialisers below must follow the order
// of these fields, and a field left out there would be an invalid QColor.
struct PaletteColours {
    QColor window;
    QColor windowText;
    QColor base;
    QColor alternateBase;
    QColor button;
    QColor buttonText;
    QColor highlight;
    QColor highlightedText;
    QColor placeholder;
    QColor disabledText;
    QColor link;
    QColor light;
    QColor mid;
    QColor dark;
};

QPalette buildPalette(const PaletteColours& c) {
    // Seeded from colours, not from the current application palette, and every role set below,
    // so the result does not depend on what was applied before.
    QPalette p(c.button, c.window);
    // Without a colour group, setColor sets the active, inactive and disabled groups alike.
    p.setColor(QPalette::Window, c.window);
    p.setColor(QPalette::WindowText, c.windowText);
    p.setColor(QPalette::Base, c.base);
    p.setColor(QPalette::AlternateBase, c.alternateBase);
    p.setColor(QPalette::ToolTipBase, c.base);
    p.setColor(QPalette::ToolTipText, c.windowText);
    p.setColor(QPalette::Text, c.windowText);
    p.setColor(QPalette::BrightText, errorColour());
    p.setColor(QPalette::Button, c.button);
    p.setColor(QPalette::ButtonText, c.buttonText);
    p.setColor(QPalette::Highlight, c.highlight);
    p.setColor(QPalette::HighlightedText, c.highlightedText);
    p.setColor(QPalette::PlaceholderText, c.placeholder);
    p.setColor(QPalette::Link, c.link);
    p.setColor(QPalette::LinkVisited, c.link);
    p.setColor(QPalette::Light, c.light);
    p.setColor(QPalette::Midlight, c.light);
    p.setColor(QPalette::Mid, c.mid);
    p.setColor(QPalette::Dark, c.dark);
    p.setColor(QPalette::Shadow, c.dark);
    // Must follow the calls above, which would otherwise overwrite the disabled group again.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, c.disabledText);
    }
    return p;
}

}  // namespace

QPalette lightPalette() {
    return buildPalette({
        .window = QColor(0xFAFAFA),
        .windowText = QColor(0x1C1B1F),
        .base = QColor(0xFFFFFF),
        .alternateBase = QColor(0xF1F3F6),
        .button = QColor(0xE8EAF0),
        .buttonText = QColor(0x1C1B1F),
        .highlight = QColor(0x1565C0),
        .highlightedText = QColor(0xFFFFFF),
        .placeholder = QColor(0x79747E),
        .disabledText = QColor(0x9E9E9E),
        .link = QColor(0x1565C0),
        .light = QColor(0xFFFFFF),
        .mid = QColor(0xBDBDBD),
        .dark = QColor(0x757575),
    });
}

QPalette darkPalette() {
    return buildPalette({
        .window = QColor(0x121212),
        .windowText = QColor(0xE6E1E5),
        .base = QColor(0x1E1E1E),
        .alternateBase = QColor(0x262626),
        .button = QColor(0x2C2C2C),
        .buttonText = QColor(0xE6E1E5),
        .highlight = QColor(0x90CAF9),
        .highlightedText = QColor(0x0D1B2A),
        .placeholder = QColor(0x938F99),
        .disabledText = QColor(0x6E6E6E),
        .link = QColor(0x90CAF9),
        .light = QColor(0x3A3A3A),
        .mid = QColor(0x4A4A4A),
        .dark = QColor(0x0A0A0A),
    });
}

// Compares HSL lightness, from 0 to 255, so no fixed threshold is needed. The dark palette has 18
// for the window and 227 for the text, which gives true; the light one has 250 and 29, which gives
// false. Equal values count as light.
bool isDarkPalette(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

QColor errorColour() {
    return QColor(0xEF5350);
}

// Every kind other than error gets the blue.
QColor messageBackground(services::OperatorMessage::Kind kind) {
    return kind == services::OperatorMessage::Kind::error ? QColor(0xD32F2F) : QColor(0x03A9F4);
}

// Paired with messageBackground: white on the red, near-black on the light blue. Change the two
// together.
QColor messageForeground(services::OperatorMessage::Kind kind) {
    return kind == services::OperatorMessage::Kind::error ? QColor(0xFFFFFF) : QColor(0x0A0A0A);
}

}  // namespace tagbench::ui

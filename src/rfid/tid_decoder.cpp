/*
 * Turns the first bytes of a tag's TID memory into a TidInfo, and that into one line of text.
 * decodeTid() picks the layout by the first byte, cuts the numbers out of the bytes after it and
 * looks up their names in the constant tables here. A number the tables lack is kept with an empty
 * name, and toText() then prints the bare number, so an unknown chip still gives a result.
 */
#include "rfid/tid_decoder.h"

#include <QStringList>
#include <array>

namespace tagbench::rfid {

namespace {

constexpr int kGs1Class = 0xE2;
constexpr int kIsoClass = 0xE0;

struct Named {
    int id;
    const char* name;
};

// Mask designer ids of the GS1 class (nine bits).
constexpr std::array kMaskDesigners{
    Named{0x001, "Impinj"},
    Named{0x002, "Texas Instruments"},
    Named{0x003, "Alien Technology"},
    Named{0x004, "Intelligent Devices"},
    Named{0x006, "NXP Semiconductors"},
    Named{0x007, "STMicroelectronics"},
    Named{0x008, "EP Microelectronics"},
    Named{0x009, "Motorola"},
    Named{0x00A, "Sentech Snd Bhd"},
    Named{0x00B, "EM Microelectronic"},
    Named{0x00C, "Renesas Technology"},
    Named{0x00D, "Mstar"},
    Named{0x00E, "Tyco International"},
    Named{0x00F, "Quanray Electronics"},
    Named{0x010, "Fujitsu"},
};

// A model number is matched together with its designer, so the same number under another designer
// finds nothing.
struct Model {
    int designer;
    int model;
    const char* name;
};

constexpr std::array kModels{
    Model{0x001, 0x100, "Monza 4D"}, Model{0x001, 0x105, "Monza 4QT"},
    Model{0x001, 0x10C, "Monza 4E"}, Model{0x001, 0x130, "Monza 5"},
    Model{0x001, 0x160, "Monza R6"}, Model{0x001, 0x170, "Monza R6-P"},
    Model{0x003, 0x412, "Higgs 3"},  Model{0x003, 0x414, "Higgs 4"},
};

// IC manufacturer codes of ISO/IEC 7816-6.
constexpr std::array kIsoMakers{
    Named{0x01, "Motorola"},
    Named{0x02, "STMicroelectronics"},
    Named{0x03, "Hitachi"},
    Named{0x04, "NXP Semiconductors"},
    Named{0x05, "Infineon Technologies"},
    Named{0x06, "Cylink"},
    Named{0x07, "Texas Instruments"},
    Named{0x08, "Fujitsu"},
    Named{0x09, "Matsushita Electronics"},
    Named{0x0A, "NEC"},
    Named{0x0B, "Oki Electric"},
    Named{0x0C, "Toshiba"},
    Named{0x0D, "Mitsubishi Electric"},
    Named{0x0E, "Samsung Electronics"},
};

template <typename Table>
QString nameIn(const Table& table, int id) {
    for (const Named& entry : table) {
        if (entry.id == id) {
            return QString::fromLatin1(entry.name);
        }
    }
    // The empty name tells named() to print the number alone.
    return {};
}

// Pads with zeros up to the given digits but never cuts, so 1 with three digits gives "001h".
QString hex(int value, int digits) {
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0')) +
           QLatin1Char('h');
}

QString named(const QString& name, int value, int digits) {
    return name.isEmpty() ? hex(value, digits)
                          : name + QStringLiteral(" (") + hex(value, digits) + QLatin1Char(')');
}

// QByteArray holds char, which may be signed: without the cast E2h could read as -30 and match no
// class.
int byteAt(const QByteArray& bytes, int index) {
    return static_cast<unsigned char>(bytes.at(index));
}

}  // namespace

std::optional<TidInfo> decodeTid(const QByteArray& tid) {
    if (tid.isEmpty()) {
        return std::nullopt;
    }
    TidInfo info;
    info.allocationClass = byteAt(tid, 0);
    if (info.allocationClass == kGs1Class && tid.size() >= 4) {
        // Three bytes joined with the highest first: bit 23 is the extended flag, bits 12 to 20
        // the designer, bits 0 to 11 the model. E2 80 11 60 gives 801160h, so extended, designer
        // 801h & 1FFh = 001h and model 160h, which is Monza R6.
        const int word = (byteAt(tid, 1) << 16) | (byteAt(tid, 2) << 8) | byteAt(tid, 3);
        info.className = QStringLiteral("GS1 EPCglobal");
        info.extendedTid = (word & 0x800000) != 0;
        info.maskDesigner = (word >> 12) & 0x1FF;
        info.model = word & 0xFFF;
        info.maskDesignerName = nameIn(kMaskDesigners, *info.maskDesigner);
        for (const Model& model : kModels) {
            if (model.designer == *info.maskDesigner && model.model == *info.model) {
                info.modelName = QString::fromLatin1(model.name);
            }
        }
        return info;
    }
    if (info.allocationClass == kIsoClass && tid.size() >= 2) {
        info.className = QStringLiteral("ISO/IEC 7816-6");
        info.maskDesigner = byteAt(tid, 1);
        info.maskDesignerName = nameIn(kIsoMakers, *info.maskDesigner);
        return info;
    }
    // An E2h TID of fewer than four bytes also ends here, as does a lone E0h byte.
    return std::nullopt;
}

QString TidInfo::toText() const {
    QStringList parts{QStringLiteral("Class ") + named(className, allocationClass, 2)};
    if (maskDesigner) {
        // Nine bits need three hex digits (up to 1FFh), the single byte of E0h needs two.
        const int digits = allocationClass == kGs1Class ? 3 : 2;
        parts << QStringLiteral("Mask designer ") + named(maskDesignerName, *maskDesigner, digits);
    }
    if (model) {
        parts << QStringLiteral("Model ") + named(modelName, *model, 3);
    }
    if (extendedTid) {
        parts << QStringLiteral("Extended TID");
    }
    return parts.join(QStringLiteral(" \u00b7 "));
}

}  // namespace tagbench::rfid

/*
 * Stores a TFontSetting as nine values under a prefix and rebuilds it on top of the desktop's
 * general font. Colours are packed as 0x00BBGGRR. The loader takes the point size first, then the
 * negative pixel height, and otherwise 8 points.
 */
#include "support/font_settings.h"

#include <QFontDatabase>
#include <QFontInfo>

#include "storage/registry_enhanced.h"

namespace {
constexpr int kMinPoints = 4;
constexpr int kMaxPoints = 96;
enum TPitch : std::int32_t { fpDefault = 0, fpVariable = 1, fpFixed = 2 };

std::string Value(const std::string& prefix, const char* name)
{
    return prefix + "\\Font." + name;
}

std::int32_t ColorRef(const QColor& c)
{
    // For example, red 0x12, green 0x34 and blue 0x56 give 0x563412.
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}
} // namespace

void SaveFont(TRegistryEnhanced& store, const std::string& prefix, const TFontSetting& s)
{
    const QFont& f = s.Font;
    const std::string name = f.family().toStdString();
    store.WriteValue(Value(prefix, "Color"), ColorRef(s.Color));
    // QFontInfo measures the resolved font, so a font set in points still yields a pixel height. A
    // 13 px font is stored as -13.
    store.WriteValue(Value(prefix, "Height"), std::int32_t(-QFontInfo(f).pixelSize()));
    store.WriteValue(Value(prefix, "Name"), name);
    store.WriteValue(Value(prefix, "Pitch"), std::int32_t(f.fixedPitch() ? fpFixed : fpDefault));
    store.WriteValue(Value(prefix, "Size"), std::int32_t(QFontInfo(f).pointSize()));
    store.WriteValue(Value(prefix, "Bold"), f.bold());
    store.WriteValue(Value(prefix, "Italic"), f.italic());
    store.WriteValue(Value(prefix, "Underline"), f.underline());
    store.WriteValue(Value(prefix, "StrikeOut"), f.strikeOut());
}

TFontSetting LoadFont(ISettingsReader& r, const std::string& prefix)
{
    TFontSetting s;
    const std::int32_t color = r.ReadInteger(Value(prefix, "Color"), 0);
    // Negative values and values above 0xFFFFFF, e.g. 0x01000000, become black.
    s.Color = color >= 0 && color <= 0xFFFFFF ? QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF)
                                              : QColor(Qt::black);
    const std::int32_t height = r.ReadInteger(Value(prefix, "Height"), -11);
    const std::string name = r.ReadString(Value(prefix, "Name"), kDefaultFontName);
    const std::int32_t pitch = r.ReadInteger(Value(prefix, "Pitch"), fpDefault);
    const std::int32_t size = r.ReadInteger(Value(prefix, "Size"), 8);

    QFont& f = s.Font;
    f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // The placeholder name keeps the system font's family.
    if (!name.empty() && name != kDefaultFontName)
        f.setFamily(QString::fromStdString(name));
    // Only fpFixed changes the font; fpDefault and fpVariable keep the system font's pitch.
    if (pitch == fpFixed) {
        f.setFixedPitch(true);
        f.setStyleHint(QFont::Monospace);
    }
    // Sizes from 4 to 96 points win. Otherwise heights from -4 to -192 pixels apply: size 0 with
    // height -16 gives 16 px, and size 200 with height -500 gives 8 points.
    if (size >= kMinPoints && size <= kMaxPoints)
        f.setPointSize(size);
    else if (-height >= kMinPoints && -height <= kMaxPoints * 2)
        f.setPixelSize(-height);
    else
        f.setPointSize(8);
    f.setBold(r.ReadBool(Value(prefix, "Bold"), false));
    f.setItalic(r.ReadBool(Value(prefix, "Italic"), false));
    f.setUnderline(r.ReadBool(Value(prefix, "Underline"), false));
    f.setStrikeOut(r.ReadBool(Value(prefix, "StrikeOut"), false));
    return s;
}

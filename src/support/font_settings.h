// A font and its colour kept in the settings under a prefix ("Chat", "Lobby"): the
// values prefix + "\Font.Color", ".Height", ".Name", ".Pitch", ".Size", ".Bold",
// ".Italic", ".Underline" and ".StrikeOut".
#pragma once

#include <QColor>
#include <QFont>

#include <string>

#include "engine/services.h"

class TRegistryEnhanced;

struct TFontSetting {
    QFont Font;
    QColor Color = Qt::black;
};

// The name stored for the desktop's default font, and read as it.
inline constexpr const char* kDefaultFontName = "MS Sans Serif";

// Writes all nine values; the colour as 0x00BBGGRR, the height as the negative
// character height in pixels, the size in points.
void SaveFont(TRegistryEnhanced& store, const std::string& prefix, const TFontSetting& font);

// Reads them back. Defaults: black, the desktop's default font at 8 points, no style.
// The size decides over the height; a size or height out of range, or a colour that
// is no RGB value, gives its default.
TFontSetting LoadFont(ISettingsReader& settings, const std::string& prefix);

// Fonts for the Qt window system. The forms name Windows faces that Linux does not have;
// those names are mapped onto installed Japanese Gothic faces so that no text shows as boxes.
#pragma once

#include <QFont>

#include "vcl/Controls.h"

namespace vcl::qt {

// The face the forms use when they name none, and the size of message-box text.
inline constexpr const char* kDefaultFace = "ＭＳ Ｐゴシック";
inline constexpr int kDefaultPixelSize = 12;

// Registers the installed substitutes of the Windows Japanese faces (once per process).
void RegisterFontSubstitutions();

// The control's font: its face name as given, its height as the pixel size.
QFont ToQFont(const TFont& font);

}  // namespace vcl::qt

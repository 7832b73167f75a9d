#include "vcl/qt/QtFonts.h"

#include <QString>
#include <QStringList>

namespace vcl::qt {

void RegisterFontSubstitutions() {
    // Proportional faces first for the proportional Windows faces, fixed-pitch ones first
    // for the fixed-pitch faces; every list ends with whatever Japanese Gothic is common.
    const QStringList proportional = {"IPAPGothic",   "IPAexGothic",      "VL PGothic",
                                      "TakaoPGothic", "Noto Sans CJK JP", "IPAGothic",
                                      "VL Gothic",    "TakaoGothic",      "Droid Sans Fallback"};
    const QStringList fixed = {
        "IPAGothic",  "VL Gothic",        "TakaoGothic",        "Noto Sans Mono CJK JP",
        "IPAPGothic", "Noto Sans CJK JP", "Droid Sans Fallback"};
    for (const char* face : {"ＭＳ Ｐゴシック", "MS PGothic", "MS UI Gothic"})
        QFont::insertSubstitutions(QString::fromUtf8(face), proportional);
    for (const char* face : {"ＭＳ ゴシック", "MS Gothic"})
        QFont::insertSubstitutions(QString::fromUtf8(face), fixed);
}

QFont ToQFont(const TFont& font) {
    QFont result(QString::fromStdString(font.Name.empty() ? kDefaultFace : font.Name));
    result.setPixelSize(font.Height > 0 ? font.Height : kDefaultPixelSize);
    return result;
}

}  // namespace vcl::qt

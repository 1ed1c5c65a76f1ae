// Stands in for Windows drawing (device contexts, brushes, fonts, text, focus frames); relies on QPainter.
#include "internal.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace win16 {
namespace {

QColor colorOf(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Held by pointer, so a font object keeps its address when the vector grows; handles given out
// earlier stay valid.
std::vector<std::unique_ptr<GdiObject>>& ownedFonts()
{
    static std::vector<std::unique_ptr<GdiObject>> fonts;
    return fonts;
}

// The desktop font size that the templates' sizes are meant for.
constexpr double kDesignPoints = 9.0;

}  // namespace

// With a 12-point desktop font, 13 becomes 13 * 12 / 9 = 17.33. Qt gives -1 for a font sized in
// pixels; the design size is then returned unscaled.
double desktopPoints(double designPoints)
{
    const double desktop = QGuiApplication::font().pointSizeF();
    return desktop > 0 ? designPoints * desktop / kDesignPoints : designPoints;
}

// Any index but BLACK_BRUSH gives white, so GetStockObject checks the index first. Both brushes
// are marked stock, which makes DeleteObject refuse them.
GdiObject* stockBrush(int index)
{
    static GdiObject white{GdiObject::Brush, QColor(255, 255, 255), QFont(), true};
    static GdiObject black{GdiObject::Brush, QColor(0, 0, 0), QFont(), true};
    return index == BLACK_BRUSH ? &black : &white;
}

// Equal fonts share one object, found by a linear search. Entries are never removed and are marked
// stock, so a caller may keep the pointer and DeleteObject leaves it alone.
GdiObject* fontObject(const QFont& font)
{
    for (auto& f : ownedFonts())
        if (f->font == font)
            return f.get();
    ownedFonts().push_back(std::make_unique<GdiObject>(GdiObject{GdiObject::Font, QColor(), font, true}));
    return ownedFonts().back().get();
}

HGDIOBJ GetStockObject(int index)
{
    if (index == ANSI_FIXED_FONT) {
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fixed.setStyleHint(QFont::TypeWriter);
        // The pixel size is an integer, so adding 0.5 rounds it: 15.89 on an 11-point desktop
        // becomes 16.
        fixed.setPixelSize(static_cast<int>(desktopPoints(13) + 0.5));
        return fontObject(fixed);
    }
    if (index == WHITE_BRUSH || index == BLACK_BRUSH)
        return stockBrush(index);
    return nullptr;
}

int GetObject(HGDIOBJ object, int size, void* buffer)
{
    // Only fonts can be queried, and the buffer must hold a whole LOGFONT; otherwise nothing is
    // written and 0 is returned.
    if (!object || object->kind != GdiObject::Font || !buffer || size < static_cast<int>(sizeof(LOGFONT)))
        return 0;
    LOGFONT lf{};
    QFontMetrics metrics(object->font);
    lf.lfHeight = metrics.height();
    lf.lfWidth = metrics.averageCharWidth();
    // lf starts zeroed and the last byte is never copied to, so a long family name still ends in a
    // zero.
    std::strncpy(lf.lfFaceName, object->font.family().toUtf8().constData(), sizeof lf.lfFaceName - 1);
    std::memcpy(buffer, &lf, sizeof lf);
    return sizeof lf;
}

// The caller owns the brush and frees it with DeleteObject.
HBRUSH CreateSolidBrush(COLORREF color)
{
    return new GdiObject{GdiObject::Brush, colorOf(color), QFont(), false};
}

// A device context keeps only the pointer, so select another brush into it before deleting this
// one.
BOOL DeleteObject(HGDIOBJ object)
{
    if (!object || object->stock)
        return FALSE;
    delete object;
    return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    if (!dc || !object)
        return nullptr;
    HGDIOBJ old;
    if (object->kind == GdiObject::Brush) {
        // A null field stands for the default object. Returning the real stock object lets the
        // caller select it back later.
        old = dc->brush ? dc->brush : stockBrush(WHITE_BRUSH);
        dc->brush = object;
    } else {
        old = dc->font ? dc->font : GetStockObject(ANSI_FIXED_FONT);
        dc->font = object;
        if (dc->painter)
            dc->painter->setFont(object->font);
    }
    return old;
}

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    COLORREF old = dc->text;
    dc->text = color;
    return old;
}

COLORREF GetTextColor(HDC dc)
{
    return dc->text;
}

COLORREF SetBkColor(HDC dc, COLORREF color)
{
    COLORREF old = dc->background;
    dc->background = color;
    return old;
}

COLORREF GetBkColor(HDC dc)
{
    return dc->background;
}

int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format)
{
    if (!dc || !dc->painter || !text || !rect)
        return 0;
    std::string_view bytes(text, length < 0 ? std::strlen(text) : static_cast<std::size_t>(length));
    QString s = decodeText(bytes);
    // A doubled ampersand is parked as character 1 while the single ones are removed, then put
    // back as one: "A&&B &File" becomes "A&B File". Removing first would lose both.
    if (!(format & DT_NOPREFIX))
        s.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QChar(1), QLatin1Char('&'));
    QPainter& p = *dc->painter;
    if (dc->font)
        p.setFont(dc->font->font);
    QRect r(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    int flags = Qt::AlignLeft | ((format & DT_VCENTER) ? Qt::AlignVCenter : Qt::AlignTop);
    if (format & DT_SINGLELINE)
        flags |= Qt::TextSingleLine;
    // The bounds can be larger than the rectangle. The fill is cut to the rectangle, but the
    // height returned is that of the whole text.
    QRect bounds = p.boundingRect(r, flags, s);
    // Text is drawn over its background colour, as an opaque device context does.
    p.fillRect(bounds.intersected(r), colorOf(dc->background));
    p.setPen(colorOf(dc->text));
    p.drawText(r, flags, s);
    return bounds.height();
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    if (!dc || !dc->painter || !rect || !brush || brush->kind != GdiObject::Brush)
        return 0;
    dc->painter->fillRect(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top), brush->color);
    return 1;
}

// White combined by XOR inverts what lies below, so drawing the same frame a second time erases
// it. Save and restore keep this mode and pen from leaking into later drawing.
void DrawFocusRect(HDC dc, const RECT* rect)
{
    if (!dc || !dc->painter || !rect)
        return;
    QPainter& p = *dc->painter;
    p.save();
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPen pen(Qt::white, 1, Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // An outline one pixel wide covers one pixel more than the size given. For edges 0 and 10 the
    // size is 9, and pixels 0 to 9 are drawn, inside the exclusive right edge.
    p.drawRect(QRect(rect->left, rect->top, rect->right - rect->left - 1, rect->bottom - rect->top - 1));
    p.restore();
}

}  // namespace win16

// Stands in for PM's presentation spaces; relies on QPainter, QFontMetrics and the desktop palette.
#include "pmgpi.h"

#include "control.h"
#include "presspace.h"
#include "presparams.h"
#include "window.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <cstring>
#include <map>
#include <mutex>

namespace pm::detail {

namespace {

// Guards spaces() and gNextPs together, so hold it around each use of either.
std::mutex& psLock()
{
    static std::mutex m;
    return m;
}
// Holds plain pointers and owns nothing; whoever registered a space must unregister it before the
// object dies.
std::map<HPS, PresSpace*>& spaces()
{
    static std::map<HPS, PresSpace*> s;
    return s;
}
// Handles count up from a nonzero start, so 0 can mean failure in WinGetPS, and a released handle
// is not handed out again at the next registration.
HPS gNextPs = 0x30000;

}  // namespace

// Gives the space its handle and makes it findable. Ownership stays with the caller: WinGetPS
// registers a heap object, the list box's paintEvent one on its stack.
HPS registerSpace(PresSpace* ps)
{
    std::lock_guard<std::mutex> guard(psLock());
    ps->handle = gNextPs++;
    spaces()[ps->handle] = ps;
    return ps->handle;
}

void unregisterSpace(PresSpace* ps)
{
    std::lock_guard<std::mutex> guard(psLock());
    spaces().erase(ps->handle);
}

// The lock covers the lookup alone. The pointer returned is good only until the space is
// unregistered.
PresSpace* spaceOf(HPS hps)
{
    std::lock_guard<std::mutex> guard(psLock());
    auto it = spaces().find(hps);
    return it == spaces().end() ? nullptr : it->second;
}

// CLR_DEFAULT has no colour of its own: it becomes the window colour when used as a background and
// the window text colour when used as a foreground.
QColor PresSpace::resolve(LONG colour, bool background) const
{
    if (colour == CLR_DEFAULT)
        return colourOf(background ? SYSCLR_WINDOW : SYSCLR_WINDOWTEXT);
    return colourOf(colour);
}

// PM's y axis grows upwards and its right and top edges are exclusive; QRect's corners are
// inclusive and y grows down. With height 100, left 10, bottom 20, right 50 and top 40 give the
// corners (10, 60) and (49, 79), which is 40 by 20 pixels.
QRect PresSpace::toQt(const RECTL& r) const
{
    return QRect(QPoint(r.xLeft, height - r.yTop), QPoint(r.xRight - 1, height - r.yBottom - 1));
}

}  // namespace pm::detail

using namespace pm::detail;

// The font and height are copied now, so later changes to the widget do not reach this space. No
// painter is attached here: the space serves for measuring text and fonts. The caller gives it
// back with WinReleasePS.
HPS WinGetPS(HWND hwnd)
{
    QWidget* w = widgetOf(hwnd);
    if (!w)
        return 0;
    auto* ps = new PresSpace;
    ps->owned = true;
    ps->font = w->font();
    ps->height = w->height();
    return registerSpace(ps);
}

BOOL WinReleasePS(HPS hps)
{
    PresSpace* ps = spaceOf(hps);
    // Only a space marked as owned may be deleted here; one that lives on a painter's stack must
    // not be.
    if (!ps || !ps->owned)
        return FALSE;
    // Unregister before deleting, while the handle can still be read from the object and before a
    // lookup could find freed memory.
    unregisterSpace(ps);
    delete ps;
    return TRUE;
}

BOOL GpiCreateLogColorTable(HPS hps, ULONG, LONG format, LONG, LONG, const LONG*)
{
    PresSpace* ps = spaceOf(hps);
    if (!ps)
        return FALSE;
    // Of all the arguments only the format counts, and only whether it is LCOLF_RGB.
    ps->rgb = format == LCOLF_RGB;
    return TRUE;
}

BOOL GpiSetColor(HPS hps, LONG colour)
{
    PresSpace* ps = spaceOf(hps);
    if (!ps)
        return FALSE;
    // Stored as given and resolved only when something is drawn, so CLR_DEFAULT follows the
    // palette at that time.
    ps->fore = colour;
    return TRUE;
}

BOOL GpiSetBackColor(HPS hps, LONG colour)
{
    PresSpace* ps = spaceOf(hps);
    if (!ps)
        return FALSE;
    ps->back = colour;
    return TRUE;
}

LONG GpiQueryColor(HPS hps)
{
    PresSpace* ps = spaceOf(hps);
    // An unknown handle also answers CLR_DEFAULT, so the caller cannot tell it from a space with
    // the default colour.
    return ps ? ps->fore : CLR_DEFAULT;
}

LONG GpiQueryBackColor(HPS hps)
{
    PresSpace* ps = spaceOf(hps);
    return ps ? ps->back : CLR_DEFAULT;
}

// Measures or draws one line of text and returns the number of bytes taken, not of characters; 0
// means nothing was done.
LONG WinDrawText(HPS hps, LONG cch, PCSZ text, RECTL* rect, LONG fore, LONG back, ULONG flags)
{
    PresSpace* ps = spaceOf(hps);
    if (!ps || !rect || !text)
        return 0;
    // A negative length means the text ends at its zero byte. Otherwise exactly cch bytes are
    // read, and the caller must have that many.
    std::size_t n = cch < 0 ? std::strlen(text) : static_cast<std::size_t>(cch);
    // One line: a control character or a bidirectional control is drawn as a visible symbol,
    // never obeyed, so what is drawn is every character of the text, in its order.
    QString t = lineFromBytes(std::string(text, n));
    QFontMetrics fm(ps->font);
    // Few desktop fonts have the control pictures, and without one every picture is the same empty
    // box. Tab, which stands in nearly every line of source text, then shows as an arrow.
    constexpr char16_t kTabPicture = 0x2409, kArrow = 0x2192;
    if (t.contains(QChar(kTabPicture)) && !fm.inFontUcs4(kTabPicture) && fm.inFontUcs4(kArrow))
        t.replace(QChar(kTabPicture), QChar(kArrow));
    // Answered before the painter is checked, so that a space from WinGetPS can measure. Left and
    // top stay fixed and the other two edges move: with yTop 40 and a line height of 16, yBottom
    // becomes 24.
    if (flags & DT_QUERYEXTENT) {
        int w = fm.horizontalAdvance(t);
        rect->xRight = rect->xLeft + w;
        rect->yBottom = rect->yTop - fm.height();
        return static_cast<LONG>(n);
    }
    if (!ps->painter)
        return 0;
    // The colours set through GpiSetColor and GpiSetBackColor replace the two arguments.
    if (flags & DT_TEXTATTRS) {
        fore = ps->fore;
        back = ps->back;
    }
    QRect r = ps->toQt(*rect);
    QPainter& p = *ps->painter;
    p.save();
    // The text below is drawn with TextDontClip, so this clip alone keeps it inside the rectangle.
    // It narrows a clip already set, and restore() brings that one back.
    p.setClipRect(r, Qt::IntersectClip);
    if (flags & DT_ERASERECT)
        p.fillRect(r, ps->resolve(back, true));
    p.setFont(ps->font);
    p.setPen(ps->resolve(fore, false));
    int align = (flags & DT_CENTER) ? Qt::AlignHCenter : (flags & DT_RIGHT) ? Qt::AlignRight
                                                                              : Qt::AlignLeft;
    align |= (flags & DT_VCENTER) ? Qt::AlignVCenter : (flags & DT_BOTTOM) ? Qt::AlignBottom
                                                                             : Qt::AlignTop;
    p.drawText(r, align | Qt::TextSingleLine | Qt::TextDontClip, t);
    p.restore();
    return static_cast<LONG>(n);
}

BOOL WinFillRect(HPS hps, const RECTL* rect, LONG colour)
{
    PresSpace* ps = spaceOf(hps);
    if (!ps || !ps->painter || !rect)
        return FALSE;
    // The colour counts as a background here, so CLR_DEFAULT fills with the window colour.
    ps->painter->fillRect(ps->toQt(*rect), ps->resolve(colour, true));
    return TRUE;
}

BOOL GpiQueryFontMetrics(HPS hps, LONG cb, FONTMETRICS* metrics)
{
    PresSpace* ps = spaceOf(hps);
    // A caller's buffer smaller than the whole structure is refused, since the structure is
    // written in one piece at the end.
    if (!ps || !metrics || cb < static_cast<LONG>(sizeof(FONTMETRICS)))
        return FALSE;
    QFontMetrics fm(ps->font);
    FONTMETRICS m;
    std::strncpy(m.szFacename, ps->font.family().toUtf8().constData(), sizeof m.szFacename - 1);
    m.lMaxAscender = fm.ascent();
    m.lMaxDescender = fm.descent();
    m.lEmHeight = fm.ascent() + fm.descent() - fm.leading();
    m.lXHeight = fm.xHeight();
    m.lInternalLeading = 0;
    m.lExternalLeading = fm.leading();
    m.lAveCharWidth = fm.averageCharWidth();
    m.lMaxCharInc = fm.maxWidth();
    m.lMaxBaselineExt = fm.height();
    // QFontInfo describes the font really in use, which may differ from the one asked for.
    m.fsType = QFontInfo(ps->font).fixedPitch() ? FM_TYPE_FIXED : 0;
    // In tenths of a point: 10.5 points give 105.
    m.sNominalPointSize = static_cast<LONG>(ps->font.pointSizeF() * 10);
    *metrics = m;
    return TRUE;
}

BOOL GpiQueryTextBox(HPS hps, LONG cch, PCSZ text, LONG count, POINTL* points)
{
    PresSpace* ps = spaceOf(hps);
    if (!ps || !text || !points || count < 1)
        return FALSE;
    QFontMetrics fm(ps->font);
    QString t = textFromBytes(std::string(text, cch < 0 ? std::strlen(text) : cch));
    LONG w = fm.horizontalAdvance(t);
    // Points are relative to the start of the baseline, with y upwards. A text 30 wide with ascent
    // 12 and descent 4 gives (0, 12), (0, -4), (30, 12), (30, -4) and, last, (30, 0), where the
    // next text would start.
    POINTL box[TXTBOX_COUNT] = {{0, fm.ascent()}, {0, -fm.descent()}, {w, fm.ascent()},
                                {w, -fm.descent()}, {w, 0}};
    // A caller may ask for fewer points and gets the first ones; beyond TXTBOX_COUNT nothing is
    // written.
    for (LONG i = 0; i < count && i < TXTBOX_COUNT; ++i)
        points[i] = box[i];
    return TRUE;
}

LONG WinQuerySysColor(HWND, LONG colour, LONG)
{
    QPalette pal = QApplication::palette();
    QPalette::ColorRole role;
    switch (colour) {
    case SYSCLR_WINDOWTEXT:
    case SYSCLR_WINDOWSTATICTEXT:
    case SYSCLR_MENUTEXT: role = QPalette::WindowText; break;
    case SYSCLR_WINDOW:
    case SYSCLR_ENTRYFIELD:
    case SYSCLR_FIELDBACKGROUND: role = QPalette::Base; break;
    case SYSCLR_DIALOGBACKGROUND: role = QPalette::Window; break;
    case SYSCLR_HILITEFOREGROUND: role = QPalette::HighlightedText; break;
    case SYSCLR_HILITEBACKGROUND: role = QPalette::Highlight; break;
    case SYSCLR_BUTTONDARK: role = QPalette::Dark; break;
    case SYSCLR_BUTTONLIGHT: role = QPalette::Light; break;
    // A value that is not negative is taken as a colour already and handed back; an unknown
    // negative index gives 0, black.
    default: return colour >= 0 ? colour : 0;
    }
    // Qt keeps the alpha value in the top byte; the mask leaves plain red, green and blue.
    return static_cast<LONG>(pal.color(role).rgb() & 0xFFFFFF);
}

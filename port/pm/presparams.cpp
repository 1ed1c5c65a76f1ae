// Stands in for PM's presentation parameters; relies on Qt palettes, fonts and system colours.
#include "presparams.h"

#include "pmgpi.h"
#include "pmpresparam.h"
#include "pmwin.h"
#include "window.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pm::detail {

namespace {

// The desktop font size that the templates' point sizes are meant for.
constexpr double kDesignPoints = 9.0;

}  // namespace

QFont fontFromName(const std::string& name)
{
    int points = 0;
    std::size_t dot = name.find('.');
    std::string face = name;
    if (dot != std::string::npos) {
        points = std::atoi(name.substr(0, dot).c_str());
        face = name.substr(dot + 1);
    }
    std::string lower;
    for (char c : face)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A family the desktop has (one chosen in the font dialog) is taken as it is; the platform's
    // own names stand for the desktop's fixed-pitch or general font.
    if (!face.empty() && QFontDatabase::hasFamily(QString::fromStdString(face)) && lower != "helv" &&
        lower != "courier" && lower != "tms rmn" && lower != "system proportional") {
        QFont f(QString::fromStdString(face));
        if (points > 0 && points < 200)
            f.setPointSize(points);
        return f;
    }
    bool fixed = lower.find("courier") != std::string::npos ||
                 lower.find("mono") != std::string::npos || lower.find("vio") != std::string::npos;
    const QFont desktop = QApplication::font();
    QFont f = fixed ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : desktop;
    if (points > 0 && points < 200 && desktop.pointSizeF() > 0)
        f.setPointSizeF(points * desktop.pointSizeF() / kDesignPoints);
    return f;
}

QColor colourOf(LONG value)
{
    if (value >= 0)
        return QColor::fromRgb(static_cast<QRgb>(value) | 0xFF000000u);
    return QColor::fromRgb(static_cast<QRgb>(WinQuerySysColor(HWND_DESKTOP, value, 0)) |
                           0xFF000000u);
}

QColor textColourFor(const QColor& background)
{
    return contrastRatio(background, Qt::black) >= contrastRatio(background, Qt::white) ? QColor(Qt::black)
                                                                                        : QColor(Qt::white);
}

double contrastRatio(const QColor& a, const QColor& b)
{
    // Relative luminance of sRGB colours and their ratio, as accessibility guidelines define them.
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void applyPresParamsTo(HWND hwnd, QWidget* w)
{
    if (!w)
        return;
    std::map<ULONG, std::vector<unsigned char>> params;
    std::string layoutFont;
    if (auto win = findWindow(hwnd)) {
        std::lock_guard<std::recursive_mutex> guard(windowLock());
        params = win->presParams;
        layoutFont = win->layoutFont;
    }
    // Only the roles the window sets are its own; the rest follow its parent, as owners' values do.
    QPalette pal;
    auto colour = [&](ULONG id, QColor* c) {
        auto it = params.find(id);
        if (it == params.end() || it->second.size() < 3)
            return false;
        ULONG v = 0;
        std::memcpy(&v, it->second.data(), std::min<std::size_t>(4, it->second.size()));
        *c = colourOf(static_cast<LONG>(v & 0xFFFFFF));
        return true;
    };
    QColor fg, bg;
    bool hasFg = colour(PP_FOREGROUNDCOLOR, &fg);
    bool hasBg = colour(PP_BACKGROUNDCOLOR, &bg);
    // A fixed background never takes the desktop's text colour, which a dark palette makes light:
    // it comes with a fixed text colour of its own, black or white, whichever reads on it.
    if (hasBg && !hasFg) {
        fg = textColourFor(bg);
        hasFg = true;
    }
    if (hasFg)
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            pal.setColor(role, fg);
    if (hasBg)
        for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
            pal.setColor(role, bg);
    w->setPalette(pal);
    w->setAutoFillBackground(hasBg);
    auto font = params.find(PP_FONTNAMESIZE);
    if (font != params.end()) {
        std::string name(font->second.begin(), font->second.end());
        name = name.c_str();
        w->setFont(fontFromName(name));
    } else if (!layoutFont.empty()) {
        // Dialog units were measured with this font: any other would not fit the layout.
        w->setFont(fontFromName(layoutFont));
    } else {
        w->setFont(QFont());
    }
    w->update();
}

}  // namespace pm::detail

using namespace pm::detail;

// The lock is released before onWindowThread, because applyPresParamsTo may run on another thread
// and takes the same lock. The message goes last, so a procedure that queries the value on receipt
// finds the new one.
BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cb, const void* value)
{
    auto w = findWindow(hwnd);
    if (!w || (!value && cb))
        return FALSE;
    {
        std::lock_guard<std::recursive_mutex> guard(windowLock());
        const auto* p = static_cast<const unsigned char*>(value);
        w->presParams[id] = std::vector<unsigned char>(p, p + cb);
    }
    onWindowThread(hwnd, [hwnd] {
        applyPresParamsTo(hwnd, widgetOf(hwnd));
        return 0;
    });
    WinSendMsg(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(id), 0);
    return TRUE;
}

// At each window id1 is tried before id2, so a window's own id2 wins over its owner's id1. The
// result is the bytes that fit: a 4-byte value with cbBuf 3 gives 3.
ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, ULONG* foundId, ULONG cbBuf, void* buffer,
                        ULONG flags)
{
    std::lock_guard<std::recursive_mutex> guard(windowLock());
    // The limit of 64 windows ends the climb even if owners form a ring.
    for (int depth = 0; hwnd && depth < 64; ++depth) {
        auto w = findWindow(hwnd);
        if (!w)
            return 0;
        for (ULONG id : {id1, id2}) {
            if (!id)
                continue;
            auto it = w->presParams.find(id);
            if (it == w->presParams.end())
                continue;
            ULONG n = std::min<ULONG>(cbBuf, static_cast<ULONG>(it->second.size()));
            if (buffer && n)
                std::memcpy(buffer, it->second.data(), n);
            if (foundId)
                *foundId = id;
            return n;
        }
        if (flags & QPF_NOINHERIT)
            return 0;
        hwnd = w->owner;
    }
    return 0;
}

BOOL WinRemovePresParam(HWND hwnd, ULONG id)
{
    auto w = findWindow(hwnd);
    if (!w)
        return FALSE;
    {
        std::lock_guard<std::recursive_mutex> guard(windowLock());
        // An id that was not set ends here, with no repaint and no message.
        if (!w->presParams.erase(id))
            return FALSE;
    }
    onWindowThread(hwnd, [hwnd] {
        applyPresParamsTo(hwnd, widgetOf(hwnd));
        return 0;
    });
    WinSendMsg(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(id), 0);
    return TRUE;
}

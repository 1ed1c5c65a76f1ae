// Stands in for PM's drawing services for owner-drawn controls; relies on QPainter and QFontMetrics.
//
// Coordinates in a presentation space have their origin at the bottom left of its window.
// Colours are RGB values 0x00RRGGBB once GpiCreateLogColorTable has switched the space to RGB;
// system colours (SYSCLR_*) and CLR_DEFAULT are accepted in every mode.
#pragma once

#include "pmdef.h"

// What WM_DRAWITEM's mp2 points to. The list fills it; the owner draws into hps and answers TRUE.
// fsState is TRUE when the item is selected now, fsStateOld TRUE when it was selected before (on
// a full redraw FALSE). When the owner answers TRUE and leaves the two different, the list
// inverts the item to show its selection; clearing both says the item is drawn as it should be.
struct OWNERITEM {
    HWND hwnd = 0;
    HPS hps = 0;
    ULONG fsState = 0;
    ULONG fsAttribute = 0;
    ULONG fsStateOld = 0;
    ULONG fsAttributeOld = 0;
    RECTL rclItem;
    LONG idItem = 0;     // the item's index
    ULONG hItem = 0;     // the item's handle (LM_SETITEMHANDLE)
};

struct FONTMETRICS {
    char szFacename[32] = {};
    LONG lEmHeight = 0;
    LONG lXHeight = 0;
    LONG lMaxAscender = 0;
    LONG lMaxDescender = 0;
    LONG lInternalLeading = 0;
    LONG lExternalLeading = 0;
    LONG lAveCharWidth = 0;
    LONG lMaxCharInc = 0;
    LONG lMaxBaselineExt = 0;   // the height of a line
    USHORT fsType = 0;          // FM_TYPE_FIXED for a fixed-pitch font
    LONG sNominalPointSize = 0; // in tenths of a point
};
constexpr USHORT FM_TYPE_FIXED = 0x0001;

// GpiQueryTextBox points.
constexpr LONG TXTBOX_TOPLEFT = 0;
constexpr LONG TXTBOX_BOTTOMLEFT = 1;
constexpr LONG TXTBOX_TOPRIGHT = 2;
constexpr LONG TXTBOX_BOTTOMRIGHT = 3;
constexpr LONG TXTBOX_CONCAT = 4;
constexpr LONG TXTBOX_COUNT = 5;

// A presentation space for measuring in the window's font (no drawing), on the user-interface
// thread. The caller releases it with WinReleasePS. 0 when the window has no widget.
HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);

// With LCOLF_RGB the space takes RGB colours. The table arguments are accepted and not used.
BOOL GpiCreateLogColorTable(HPS hps, ULONG options, LONG format, LONG start, LONG count,
                            const LONG* table);
BOOL GpiSetColor(HPS hps, LONG colour);
BOOL GpiSetBackColor(HPS hps, LONG colour);
LONG GpiQueryColor(HPS hps);
LONG GpiQueryBackColor(HPS hps);

// Draws cch bytes of text (-1: up to the NUL) in the rectangle, cut at its edges. With
// DT_TEXTATTRS the space's colours are used, else fore and back; DT_ERASERECT fills the rectangle
// with the background first; DT_LEFT/DT_CENTER/DT_RIGHT and DT_TOP/DT_VCENTER/DT_BOTTOM place
// it. The text is one line: control characters (tab too) and the bidirectional controls are drawn
// as visible symbols, as the platform's fonts had a glyph for every byte. With DT_QUERYEXTENT
// nothing is drawn and the rectangle becomes the text's extent. Returns the bytes drawn.
LONG WinDrawText(HPS hps, LONG cch, PCSZ text, RECTL* rect, LONG fore, LONG back, ULONG flags);
BOOL WinFillRect(HPS hps, const RECTL* rect, LONG colour);

BOOL GpiQueryFontMetrics(HPS hps, LONG cb, FONTMETRICS* metrics);
// The corners of the box cch bytes of text take, relative to the start of its baseline.
BOOL GpiQueryTextBox(HPS hps, LONG cch, PCSZ text, LONG count, POINTL* points);

// The RGB value of a system colour (SYSCLR_*), from the desktop's palette.
LONG WinQuerySysColor(HWND desktop, LONG colour, LONG reserved);

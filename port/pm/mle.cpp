// Stands in for PM's multi-line editor; relies on QPlainTextEdit, which lays out only what it shows.
#include "control.h"

#include "pmcontrols.h"
#include "pmwin.h"
#include "window.h"

#include "utf8.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <string>

namespace pm::detail {

namespace {

// One decoded unit of imported bytes: the character(s) it shows and the bytes it takes.
struct Unit {
    char32_t cp;
    int bytes;
};

// Decodes the unit at p (n bytes available). Text view: UTF-8, CR LF and lone CR and LF as one
// line break, TAB as it is (a text's indentation), other control bytes and the bidirectional
// controls as their visible symbols, invalid bytes as Latin-1.
// Byte view: one unit per byte, LF a line break. *partial is set when the bytes end inside what
// could become a longer unit (a UTF-8 sequence, a CR that may be followed by LF).
Unit decodeUnit(const unsigned char* p, std::size_t n, bool byteView, bool* partial)
{
    *partial = false;
    unsigned c = p[0];
    if (byteView) {
        if (c == '\n')
            return {U'\n', 1};
        if (c < 0x20 || c == 0x7F)
            return {visibleControl(c), 1};
        return {c, 1};
    }
    if (c == '\n')
        return {U'\n', 1};
    if (c == '\r') {
        if (n < 2) {
            *partial = true;
            return {U'\n', 1};
        }
        return {U'\n', p[1] == '\n' ? 2 : 1};
    }
    if (c == '\t')
        return {U'\t', 1};
    if (c < 0x20 || c == 0x7F)
        return {visibleControl(c), 1};
    const std::string_view text(reinterpret_cast<const char*>(p), n);
    char32_t cp = 0;
    const int len = static_cast<int>(utf8::decode(text, &cp));
    if (len == 0) {
        *partial = utf8::isCutShort(text);
        return {c, 1};
    }
    if (const char32_t shown = visibleControl(cp))
        return {shown, len};
    return {cp, len};
}

// Document positions count UTF-16 units, so a character above U+FFFF takes two.
int positionsOf(char32_t cp)
{
    return cp > 0xFFFF ? 2 : 1;
}

void append(QString* out, char32_t cp)
{
    if (cp > 0xFFFF) {
        out->append(QChar::highSurrogate(cp));
        out->append(QChar::lowSurrogate(cp));
    } else {
        out->append(QChar(static_cast<char16_t>(cp)));
    }
}

class Mle : public ControlWidget<QPlainTextEdit> {
public:
    explicit Mle(const CreateInfo& info) : ControlWidget<QPlainTextEdit>(info.parent)
    {
        setUndoRedoEnabled(false);
        setReadOnly(info.style & MLS_READONLY);
        setWrap(info.style & MLS_WORDWRAP);
        setVerticalScrollBarPolicy((info.style & MLS_VSCROLL) ? Qt::ScrollBarAlwaysOn
                                                              : Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy((info.style & MLS_HSCROLL) ? Qt::ScrollBarAsNeeded
                                                                : Qt::ScrollBarAlwaysOff);
        if (!(info.style & MLS_BORDER))
            setFrameShape(QFrame::NoFrame);
        setTabChangesFocus(info.style & MLS_IGNORETAB);
        // Changes made under importing_ are the class's own. Any other change means imported_ no
        // longer describes the text, so offsets cannot be mapped from then on; the owner hears of
        // it unless the editor is read-only.
        connect(document(), &QTextDocument::contentsChange, [this](int, int, int) {
            if (!importing_) {
                streamValid_ = false;
                if (hwnd && !isReadOnly())
                    notifyOwner(hwnd, MLN_CHANGE);
            }
        });
    }

    void setReadOnly(bool on)
    {
        // The base call sets interaction flags of its own, so the flags that keep keyboard
        // selection must be set after it.
        QPlainTextEdit::setReadOnly(on);
        if (on)
            setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }

    void setWrap(bool on)
    {
        wrap_ = on;
        setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    }
    bool wrap() const { return wrap_; }

    void setText(const std::string& bytes) override
    {
        importing_ = true;
        setPlainText(QString());
        importing_ = false;
        resetStream();
        if (bytes.empty())
            return;
        IPT at = 0;
        // Going through importBytes gives the text the same decoding and limit as imported data:
        // bytes past limit_ are dropped.
        importBytes(&at, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        flush();
    }
    std::string text() const override
    {
        const_cast<Mle*>(this)->flush();
        // Built from the document and not from imported_, so edits are included, and a line break
        // that came in as CR LF no longer differs from one that came in as LF.
        return bytesFromText(toPlainText());
    }

    // Puts the appended text that waits into the document.
    void flush()
    {
        if (tail_.isEmpty())
            return;
        importing_ = true;
        QTextCursor c(document());
        // The waiting text ends at streamEnd_, so it starts its own length before: with streamEnd_
        // 120 and 20 units waiting, at 100. characterCount includes the closing paragraph
        // separator, hence the minus 1.
        c.setPosition(std::clamp<int>(streamEnd_ - static_cast<int>(tail_.size()), 0,
                                      document()->characterCount() - 1));
        c.insertText(tail_);
        importing_ = false;
        tail_.clear();
    }

    // Forgets the bytes without touching the document, so it belongs where the document is empty.
    void resetStream()
    {
        tail_.clear();
        imported_.clear();
        streamEnd_ = 0;
        provisional_ = 0;
        pendingBytes_ = 0;
        streamValid_ = true;
        cache_ = {};
    }

    // Inserts n bytes at *at and advances it; returns the bytes taken.
    std::size_t importBytes(IPT* at, const unsigned char* p, std::size_t n)
    {
        // Once the text has been deleted completely, an import at 0 counts as a fresh start.
        // Without this an emptied editor would go on without a mapping from offsets to positions.
        if (document()->isEmpty() && tail_.isEmpty() && *at == 0 && (!streamValid_ || streamEnd_ != 0))
            resetStream();
        bool stream = streamValid_ && *at == streamEnd_;
        // The test keeps the unsigned subtraction from wrapping when the limit was lowered below
        // what is already in. With limit 1000, 900 bytes in and n 300, 100 are taken and the
        // overflow is reported.
        std::size_t room = limit_ > imported_.size() ? limit_ - imported_.size() : 0;
        std::size_t take = std::min(n, room);
        bool overflow = take < n;

        QString out;
        int start = *at;
        int removeCount = 0;
        if (stream) {
            // The bytes left open by the previous import are decoded again with the new ones.
            std::size_t from = imported_.size() - pendingBytes_;
            imported_.append(reinterpret_cast<const char*>(p), take);
            // Say the last import ended with E2, shown as one Latin-1 character. When 82 AC
            // follows, start steps back by 1, that character is removed, and the three bytes are
            // decoded together as the euro sign.
            start = streamEnd_ - provisional_;
            removeCount = provisional_;
            int provisional = 0;
            std::size_t pending = 0;
            decodeInto(reinterpret_cast<const unsigned char*>(imported_.data()) + from,
                       imported_.size() - from, &out, &provisional, &pending);
            provisional_ = provisional;
            pendingBytes_ = pending;
        } else {
            // Text put in anywhere else shifts positions against the byte stream.
            streamValid_ = false;
            int provisional = 0;
            std::size_t pending = 0;
            decodeInto(p, take, &out, &provisional, &pending);
        }

        if (stream) {
            // Appended text waits until something looks at it: one insertion of a whole file
            // lays a long line out once instead of once per block.
            if (removeCount > 0) {
                // flush moves the whole tail, so the provisional characters are either all in
                // tail_ or all in the document.
                if (tail_.size() >= removeCount) {
                    tail_.chop(removeCount);
                } else {
                    importing_ = true;
                    QTextCursor c(document());
                    c.setPosition(start);
                    c.setPosition(start + removeCount, QTextCursor::KeepAnchor);
                    c.removeSelectedText();
                    importing_ = false;
                }
            }
            tail_ += out;
            *at = start + static_cast<IPT>(out.size());
            streamEnd_ = *at;
            // A hidden editor waits for showEvent or for a message that reads the text. When
            // visible, the zero timer fires after the running code returns, so imports made in one
            // go are inserted together; being tied to this object, it lapses with the editor.
            if (isVisible())
                QTimer::singleShot(0, this, [this] { flush(); });
        } else {
            // The waiting text must go in first, or start could lie beyond the document's end and
            // be clamped to the wrong place.
            flush();
            importing_ = true;
            QTextCursor c(document());
            c.setPosition(std::clamp(start, 0, document()->characterCount() - 1));
            c.insertText(out);
            importing_ = false;
            *at = start + static_cast<IPT>(out.size());
        }
        if (overflow && hwnd)
            notifyOwner(hwnd, MLN_OVERFLOW);
        return take;
    }

    // Decodes bytes; the trailing unit that later bytes could still change is shown as it stands
    // (its positions counted in *provisional, its bytes in *pending).
    void decodeInto(const unsigned char* p, std::size_t n, QString* out, int* provisional,
                    std::size_t* pending) const
    {
        out->reserve(out->size() + static_cast<qsizetype>(n));
        std::size_t i = 0;
        while (i < n) {
            bool partial = false;
            Unit u = decodeUnit(p + i, n - i, byteView_, &partial);
            if (partial) {
                // Shown byte by byte as they would be if nothing followed.
                *pending = n - i;
                // For E2 82 at the end this shows two Latin-1 characters, with *provisional 2 and
                // *pending 2.
                for (; i < n; ++i) {
                    bool dummy = false;
                    Unit b = p[i] == '\r' ? Unit{U'\n', 1} : decodeUnit(p + i, 1, byteView_, &dummy);
                    append(out, b.cp);
                    *provisional += positionsOf(b.cp);
                }
                return;
            }
            append(out, u.cp);
            i += static_cast<std::size_t>(u.bytes);
        }
    }

    // The position that shows byte `offset` of the imported stream.
    IPT positionOfOffset(std::uint64_t offset)
    {
        if (!streamValid_)
            return -1;
        if (offset >= imported_.size())
            return streamEnd_;
        walkWhile([offset](std::size_t byte, IPT) { return byte <= offset; });
        return cache_.pos;
    }

    // The first byte of the imported stream that position `pos` shows.
    std::int64_t offsetOfPosition(IPT pos)
    {
        if (!streamValid_)
            return -1;
        walkWhile([pos](std::size_t, IPT at) { return at <= pos; });
        return static_cast<std::int64_t>(cache_.byte);
    }

    // Walks cache_ to the last place between two units (imported bytes and positions) that
    // `fits`, from the start or from where the last walk ended when that fits.
    template <typename Fits>
    void walkWhile(Fits fits)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(imported_.data());
        if (!cache_.valid || !fits(cache_.byte, cache_.pos))
            cache_ = {true, 0, 0};
        while (cache_.byte < imported_.size()) {
            bool partial = false;
            Unit u = decodeUnit(p + cache_.byte, imported_.size() - cache_.byte, byteView_, &partial);
            if (partial)
                u.bytes = 1;
            const std::size_t byte = cache_.byte + static_cast<std::size_t>(u.bytes);
            const IPT pos = cache_.pos + positionsOf(u.cp);
            if (!fits(byte, pos))
                break;
            cache_.byte = byte;
            cache_.pos = pos;
        }
    }

    int lineFromChar(int pos)
    {
        QTextBlock b = document()->findBlock(pos);
        if (!b.isValid())
            b = document()->lastBlock();
        // The block's lines can be read once it has been laid out, so this must come before the
        // layout is asked for them.
        layOut(b);
        int inBlock = 0;
        if (QTextLayout* l = b.layout(); l && l->lineCount() > 0) {
            QTextLine line = l->lineForTextPosition(std::clamp(pos - b.position(), 0, b.length() - 1));
            inBlock = line.isValid() ? line.lineNumber() : 0;
        }
        // Display lines count from 0 through the whole document: the third line of a block whose
        // first line is 10 gives 12.
        return b.firstLineNumber() + inBlock;
    }

    int charFromLine(int line)
    {
        QTextBlock b = document()->findBlockByLineNumber(std::max(0, line));
        if (!b.isValid())
            return document()->characterCount() - 1;
        layOut(b);
        int inBlock = std::max(0, line - b.firstLineNumber());
        QTextLayout* l = b.layout();
        if (!l || inBlock >= l->lineCount())
            return b.position();
        return b.position() + l->lineAt(inBlock).textStart();
    }

    void setFirstLine(int line)
    {
        // The scroll bar counts display lines as the document knows them.
        verticalScrollBar()->setValue(line);
    }
    int firstLine() { return verticalScrollBar()->value(); }

    std::size_t limit_ = kMleDefaultTextLimit;
    // Points into the caller's memory, which must stay valid through the MLM_IMPORT calls that
    // read it.
    const unsigned char* buffer_ = nullptr;
    std::size_t bufferSize_ = 0;
    // Set this before importing: positionOfOffset decodes the kept bytes again with the current
    // value, which has to be the one used to show them.
    bool byteView_ = false;

protected:
    void showEvent(QShowEvent* e) override
    {
        flush();
        QPlainTextEdit::showEvent(e);
    }

private:
    void layOut(const QTextBlock& b)
    {
        // Asking for a block's rectangle makes the layout lay it out (and count its lines).
        document()->documentLayout()->blockBoundingRect(b);
    }

    struct Cache {
        bool valid = false;
        std::size_t byte = 0;
        IPT pos = 0;
    };

    bool wrap_ = false;
    bool importing_ = false;
    QString tail_;   // imported, not yet in the document
    // What imports at the end of the text have brought, for MLM_CHARFROMOFFSET and for joining
    // what one import leaves open with the next.
    std::string imported_;
    bool streamValid_ = true;
    IPT streamEnd_ = 0;
    int provisional_ = 0;
    std::size_t pendingBytes_ = 0;
    Cache cache_;
};

Mle* mleOf(HWND hwnd)
{
    return dynamic_cast<Mle*>(widgetOf(hwnd));
}

// The scroll bars as child windows 20 and 21: a key sent to one scrolls the editor's view.
const char* const kScrollClass = "pm.mle.scrollbar";

MRESULT scrollBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg != WM_CHAR)
        return 0;
    // Releases are taken but do not scroll, or a key press would count twice.
    if (USHORT1FROMMP(mp1) & KC_KEYUP)
        return TRUE;
    Mle* m = mleOf(WinQueryWindow(hwnd, QW_PARENT));
    if (!m)
        return FALSE;
    bool vertical = WinQueryWindowUShort(hwnd, QWS_ID) == MLE_VSCROLLID;
    QScrollBar* bar = vertical ? m->verticalScrollBar() : m->horizontalScrollBar();
    switch (USHORT2FROMMP(mp2)) {
    case VK_PAGEUP: bar->triggerAction(QAbstractSlider::SliderPageStepSub); return TRUE;
    case VK_PAGEDOWN: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); return TRUE;
    case VK_UP:
    case VK_LEFT: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); return TRUE;
    case VK_DOWN:
    case VK_RIGHT: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); return TRUE;
    case VK_HOME: bar->triggerAction(QAbstractSlider::SliderToMinimum); return TRUE;
    case VK_END: bar->triggerAction(QAbstractSlider::SliderToMaximum); return TRUE;
    default: return FALSE;
    }
}

void createScrollBars(HWND mle)
{
    // The static makes the registration run once, however many editors are created.
    static bool registered = WinRegisterClass(0, kScrollClass, scrollBarProc, 0, 0) != 0;
    (void)registered;
    for (USHORT id : {MLE_VSCROLLID, MLE_HSCROLLID}) {
        HWND bar = WinCreateWindow(HWND_OBJECT, kScrollClass, "", 0, 0, 0, 0, 0, mle, HWND_BOTTOM,
                                   id, nullptr, nullptr);
        auto b = findWindow(bar);
        auto w = findWindow(mle);
        if (b && w) {
            std::lock_guard<std::recursive_mutex> guard(windowLock());
            b->parent = mle;
            w->children.push_back(bar);
        }
    }
}

QTextDocument::FindFlags findFlags(ULONG flags)
{
    QTextDocument::FindFlags f;
    if (flags & MLFSEARCH_CASESENSITIVE)
        f |= QTextDocument::FindCaseSensitively;
    return f;
}

}  // namespace

Control* createMle(const CreateInfo& info)
{
    return new Mle(info);
}

MRESULT mleProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Mle* m = mleOf(hwnd);
    if (!m)
        return controlDefProc(hwnd, msg, mp1, mp2);
    if (msg != MLM_IMPORT && msg != MLM_SETIMPORTEXPORT && msg != MLM_CHARFROMOFFSET)
        m->flush();
    switch (msg) {
    case WM_CREATE:
        // The frame keeps its client filling its area.
        if (WinQueryWindowUShort(hwnd, QWS_ID) == FID_CLIENT)
            m->setProperty("pm.client", true);
        createScrollBars(hwnd);
        return 0;
    case MLM_SETTEXTLIMIT:
        m->limit_ = static_cast<std::size_t>(std::max<LONG>(0, LONGFROMMP(mp1)));
        return 0;
    case MLM_QUERYTEXTLIMIT: return static_cast<MRESULT>(m->limit_);
    case MLM_SETREADONLY: {
        bool was = m->isReadOnly();
        m->setReadOnly(LONGFROMMP(mp1) != 0);
        return was;
    }
    case MLM_QUERYREADONLY: return m->isReadOnly();
    case MLM_SETWRAP: m->setWrap(LONGFROMMP(mp1) != 0); return TRUE;
    case MLM_QUERYWRAP: return m->wrap();
    case MLM_SETBYTEVIEW:
        m->byteView_ = LONGFROMMP(mp1) != 0;
        // Bytes seldom offer a word boundary, and wrapping a long line at words costs Qt time
        // that grows with the square of its length.
        m->setWordWrapMode(m->byteView_ ? QTextOption::WrapAnywhere
                                        : QTextOption::WrapAtWordBoundaryOrAnywhere);
        return TRUE;
    case MLM_QUERYTEXTLENGTH: return m->document()->characterCount() - 1;
    case MLM_SETIMPORTEXPORT:
        m->buffer_ = static_cast<const unsigned char*>(PVOIDFROMMP(mp1));
        m->bufferSize_ = ULONGFROMMP(mp2);
        return TRUE;
    case MLM_IMPORT: {
        auto* at = static_cast<IPT*>(PVOIDFROMMP(mp1));
        std::size_t n = std::min<std::size_t>(ULONGFROMMP(mp2), m->bufferSize_);
        if (!at || !m->buffer_)
            return 0;
        return static_cast<MRESULT>(m->importBytes(at, m->buffer_, n));
    }
    case MLM_CHARFROMOFFSET:
        return m->positionOfOffset(static_cast<std::uint64_t>(std::max<MPARAM>(0, mp1)));
    case MLM_OFFSETFROMCHAR: return static_cast<MRESULT>(m->offsetOfPosition(std::max<LONG>(0, LONGFROMMP(mp1))));
    case MLM_SEARCH: {
        auto* sd = static_cast<MLE_SEARCHDATA*>(PVOIDFROMMP(mp2));
        if (!sd || !sd->pchFind)
            return FALSE;
        std::size_t len = sd->cchFind > 0 ? static_cast<std::size_t>(sd->cchFind)
                                          : std::strlen(sd->pchFind);
        QString needle = textFromBytes(std::string(sd->pchFind, len));
        if (needle.isEmpty())
            return FALSE;
        int end = m->document()->characterCount() - 1;
        int stop = sd->iptStop < 0 ? end : std::min<int>(sd->iptStop, end);
        QTextCursor found = m->document()->find(needle, std::clamp<int>(sd->iptStart, 0, end),
                                                findFlags(ULONGFROMMP(mp1)));
        if (found.isNull() || found.selectionEnd() > stop)
            return FALSE;
        sd->cchFound = static_cast<USHORT>(found.selectionEnd() - found.selectionStart());
        if (ULONGFROMMP(mp1) & MLFSEARCH_SELECTMATCH)
            m->setTextCursor(found);
        return TRUE;
    }
    case MLM_QUERYSEL: {
        QTextCursor c = m->textCursor();
        switch (ULONGFROMMP(mp1)) {
        case MLFQS_MINSEL: return c.selectionStart();
        case MLFQS_MAXSEL: return c.selectionEnd();
        case MLFQS_ANCHORSEL: return c.anchor();
        default: return c.position();
        }
    }
    case MLM_SETSEL: {
        int end = m->document()->characterCount() - 1;
        QTextCursor c(m->document());
        c.setPosition(std::clamp<int>(LONGFROMMP(mp1), 0, end));
        c.setPosition(std::clamp<int>(LONGFROMMP(mp2), 0, end), QTextCursor::KeepAnchor);
        m->setTextCursor(c);
        return TRUE;
    }
    case MLM_DELETE: {
        int end = m->document()->characterCount() - 1;
        QTextCursor c(m->document());
        int from = std::clamp<int>(LONGFROMMP(mp1), 0, end);
        c.setPosition(from);
        c.setPosition(std::clamp<int>(from + LONGFROMMP(mp2), 0, end), QTextCursor::KeepAnchor);
        c.removeSelectedText();
        return TRUE;
    }
    case MLM_LINEFROMCHAR: {
        LONG pos = LONGFROMMP(mp1);
        return m->lineFromChar(pos < 0 ? m->textCursor().position() : pos);
    }
    case MLM_CHARFROMLINE: {
        LONG line = LONGFROMMP(mp1);
        return m->charFromLine(line < 0 ? m->lineFromChar(m->textCursor().position()) : line);
    }
    case MLM_SETFIRSTCHAR: m->setFirstLine(m->lineFromChar(LONGFROMMP(mp1))); return TRUE;
    case MLM_QUERYFIRSTCHAR: return m->charFromLine(m->firstLine());
    default: return controlDefProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pm::detail

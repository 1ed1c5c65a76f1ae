// The vdl2 browser on a match deep in a large text file: how long View and F6 take to show the
// highlighted match, and how much memory a browser holds. Runs offscreen; see bench/README.md.
//
//   vdl_bench_browser [--file PATH] [--bytes N] [--at N] [--step N] [--rounds N] [--binary]
//
// Writes PATH (default /var/tmp/vandrel-browser/big.txt) unless a complete one is there: N bytes
// (default 2,000,000,000) of log-like text lines ended by LF, with the literal Wyvern#Larch_0451
// planted at the first line start after offset --at (1.5e9) and after --at + --step (100e6
// further). Searches it as vdl2 does, opens a browser on the first match (View), steps to the
// second (F6), then steps back and forth --rounds times, and prints the times and the memory.
// --binary puts a NUL byte first, so the file is binary and shown as bytes.
#include "browser.h"
#include "browserids.h"
#include "browserrecord.h"

#include "dos.h"
#include "matchstore.h"
#include "searchrun.h"
#include "searchsink.h"
#include "sharedrecords.h"

#include "os2sound.h"
#include "pm.h"
#include "pmtest.h"
#include "window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPlainTextEdit>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr char kNeedle[] = "Wyvern#Larch_0451";

struct Options {
    std::string file = "/var/tmp/vandrel-browser/big.txt";
    std::uint64_t bytes = 2'000'000'000;
    std::uint64_t at = 1'500'000'000;
    std::uint64_t step = 100'000'000;
    int rounds = 5;
    bool binary = false;   // a NUL byte first: the file counts as binary, shown as bytes
};

double seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM").
long statusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key) + 1);
    return -1;
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Lines of log-like text, from a small generator of our own so every run writes the same bytes.
std::string pattern()
{
    static const char* const kWords[] = {"request", "served", "cache", "worker", "queue", "retry", "über",
                                         "größe", "session", "token", "upstream", "latency"};
    std::uint32_t x = 12345;
    auto next = [&x] { return x = x * 1103515245u + 12345u, (x >> 8) & 0xFFFF; };
    std::string out;
    while (out.size() < 4 * 1024 * 1024) {
        char head[64];
        std::snprintf(head, sizeof head, "2026-12-24 %02u:%02u:%02u INFO worker-%02u ", next() % 24, next() % 60,
                      next() % 60, next() % 32);
        out += head;
        const unsigned n = 4 + next() % 8;
        for (unsigned i = 0; i < n; ++i) {
            out += kWords[next() % (sizeof kWords / sizeof *kWords)];
            out += ' ';
        }
        out += std::to_string(next());
        out += '\n';
    }
    return out;
}

std::string stampText(const Options& o)
{
    std::ostringstream s;
    s << "vandrel browser bench 1 bytes=" << o.bytes << " at=" << o.at << " step=" << o.step
      << (o.binary ? " binary" : "") << "\n";
    return s.str();
}

// Writes the file unless its stamp says it is there; the offsets of the two planted literals.
bool prepareFile(const Options& o, std::uint64_t planted[2])
{
    namespace fs = std::filesystem;
    const std::string stamp = o.file + ".stamp";
    std::string have;
    if (std::ifstream in(stamp); in)
        std::getline(in, have, '\0');
    std::error_code ec;
    const bool ready = have.rfind(stampText(o), 0) == 0 && fs::file_size(o.file, ec) == o.bytes;
    if (ready) {
        std::istringstream s(have.substr(stampText(o).size()));
        s >> planted[0] >> planted[1];
        return true;
    }
    fs::create_directories(fs::path(o.file).parent_path(), ec);
    fs::remove(stamp, ec);
    std::fprintf(stderr, "writing %s (%llu bytes)...\n", o.file.c_str(), static_cast<unsigned long long>(o.bytes));
    const int fd = ::open(o.file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        std::perror(o.file.c_str());
        return false;
    }
    const std::string text = pattern();
    for (std::uint64_t done = 0; done < o.bytes;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(text.size(), o.bytes - done));
        if (::write(fd, text.data(), n) != static_cast<ssize_t>(n)) {
            std::perror("write");
            ::close(fd);
            return false;
        }
        done += n;
    }
    // Each literal at the start of the first whole line after its offset (lines are longer).
    for (int k = 0; k < 2; ++k) {
        char buf[256];
        const std::uint64_t from = o.at + static_cast<std::uint64_t>(k) * o.step;
        const ssize_t got = ::pread(fd, buf, sizeof buf, static_cast<off_t>(from));
        const void* lf = got > 0 ? std::memchr(buf, '\n', static_cast<std::size_t>(got)) : nullptr;
        if (!lf) {
            std::fprintf(stderr, "no line start after %llu\n", static_cast<unsigned long long>(from));
            ::close(fd);
            return false;
        }
        planted[k] = from + static_cast<std::uint64_t>(static_cast<const char*>(lf) - buf) + 1;
        ::pwrite(fd, kNeedle, std::strlen(kNeedle), static_cast<off_t>(planted[k]));
    }
    if (o.binary)
        ::pwrite(fd, "", 1, 0);
    ::close(fd);
    std::ofstream(stamp) << stampText(o) << planted[0] << ' ' << planted[1] << '\n';
    return true;
}

// The loader worker as vdl2 starts it, reduced to UM_LOADFILE.
MRESULT wpBenchLoader(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == UM_LOADFILE)
        return serveLoadRequest(&LoaderRun, mp1, mp2);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

std::atomic<bool> gLoaderReady{false};

void loaderThread(void*)
{
    HAB hab = WinInitialize(0);
    HMQ queue = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "BenchLoader", wpBenchLoader, 0, 4);
    HWND object = WinCreateWindow(HWND_OBJECT, "BenchLoader", "", 0, 0, 0, 0, 0, HWND_OBJECT, HWND_BOTTOM, 0,
                                  nullptr, nullptr);
    LoaderRun.ObjectHwnd = reinterpret_cast<void*>(static_cast<std::uintptr_t>(object));
    gLoaderReady = true;
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, 0, 0, 0))
        WinDispatchMsg(hab, &qmsg);
    WinDestroyWindow(object);
    WinDestroyMsgQueue(queue);
}

class ListSink : public SearchSink {
public:
    ListSink(HWND list, std::string text) : list_(list), text_(std::move(text)) {}
    bool isChecked(int) override { return false; }
    std::string searchText(std::size_t limit) override { return text_.substr(0, limit); }
    void clearStatusLine() override {}
    void clearResultList() override { WinSendMsg(list_, LM_DELETEALL, 0, 0); }
    void setTitle(std::string_view) override {}
    int findHistoryItem(int, std::string_view) override { return LIT_NONE; }
    void appendHistoryItem(int, std::string_view) override {}
    int insertListItem() override
    {
        return SHORT1FROMMR(WinSendMsg(list_, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("")));
    }
    void postSearchState(int) override {}
    void postProgress(std::uint32_t, std::string) override {}
    void restoreIfMinimised() override {}
    void setStatusText(std::string_view) override {}
    void showWaitPointer(bool) override {}

private:
    HWND list_;
    std::string text_;
};

BrowserRecord* recordOf(HWND frame)
{
    return static_cast<BrowserRecord*>(WinQueryWindowPtr(frame, QWL_USER));
}

std::string title(HWND frame)
{
    char buffer[300];
    WinQueryWindowText(frame, sizeof buffer, buffer);
    return buffer;
}

// Waits for the browser's load and what it shows; whether the literal is highlighted.
bool shown(HWND frame)
{
    pm::test::pumpUntil([frame] { return recordOf(frame) && !recordOf(frame)->awaitingReply; }, 60000);
    pm::test::pumpEvents();
    // As the program's own event loop does between two events: the editor of the part shown
    // before goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* editor = dynamic_cast<QPlainTextEdit*>(pm::detail::widgetOf(recordOf(frame)->EditorHwnd));
    return editor && editor->textCursor().selectedText().toStdString() == kNeedle;
}

std::string dosPath(const std::string& host)
{
    std::string out = "C:";
    for (char c : host)
        out += c == '/' ? '\\' : c;
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--binary") {
            o.binary = true;
            --i;
        } else if (i + 1 >= argc) {
            std::fprintf(stderr, "%s wants a value\n", argv[i]);
            return 2;
        } else if (a == "--file")
            o.file = argv[i + 1];
        else if (a == "--bytes")
            o.bytes = std::strtoull(argv[i + 1], nullptr, 10);
        else if (a == "--at")
            o.at = std::strtoull(argv[i + 1], nullptr, 10);
        else if (a == "--step")
            o.step = std::strtoull(argv[i + 1], nullptr, 10);
        else if (a == "--rounds")
            o.rounds = std::atoi(argv[i + 1]);
        else {
            std::fprintf(stderr, "usage: %s [--file PATH] [--bytes N] [--at N] [--step N] [--rounds N] [--binary]\n",
                         argv[0]);
            return 2;
        }
    }
    if (o.at + o.step + 4096 > o.bytes) {
        std::fprintf(stderr, "--at + --step must lie inside the file\n");
        return 2;
    }
    o.file = std::filesystem::absolute(o.file).string();
    std::uint64_t planted[2] = {};
    if (!prepareFile(o, planted))
        return 1;

    // Nothing of the user's: an empty configuration, no display.
    char config[] = "/tmp/vandrel-browser-bench-XXXXXX";
    if (!mkdtemp(config))
        return 1;
    setenv("XDG_CONFIG_HOME", config, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    dos::reinitialise();
    HAB hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    os2::setBeepHandler(nullptr);
    resetSharedRecords();
    createStore();

    ULONG flags = FCF_TITLEBAR;
    const HWND main = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "main", WS_VISIBLE, 0, 0, 400, 300, 0, HWND_TOP, 103,
                                      &flags, nullptr);
    const HWND list = WinCreateWindow(main, WC_LISTBOX, "", WS_VISIBLE | LS_MULTIPLESEL | LS_EXTENDEDSEL, 0, 0, 400,
                                      280, main, HWND_TOP, 234, nullptr, nullptr);
    App.MainHwnd = reinterpret_cast<void*>(static_cast<std::uintptr_t>(main));
    App.ListHwnd = reinterpret_cast<void*>(static_cast<std::uintptr_t>(list));
    TID loader = static_cast<TID>(_beginthread(loaderThread, nullptr, 16384, nullptr));
    pm::test::pumpUntil([] { return gLoaderReady.load(); });

    // The search, as the request worker runs it.
    const std::string spec = dosPath(o.file);
    std::snprintf(Settings.LastPath, sizeof Settings.LastPath, "%s", spec.c_str());
    std::snprintf(DriveList, sizeof DriveList, "C");
    std::snprintf(StartDir, sizeof StartDir, "C:\\");
    RequestRun.Running = true;
    std::atomic<bool> done{false};
    ListSink sink(list, kNeedle);
    auto t = std::chrono::steady_clock::now();
    std::thread worker([&] {
        runSearch(sink);
        done = true;
    });
    pm::test::pumpUntil([&] { return done.load(); }, 600000);
    worker.join();
    std::printf("search:    %.2f s, %d records\n", seconds(t), App.RecordCount);
    int status = 0;
    if (App.RecordCount != 3 || MatchTable[1].value != static_cast<std::int64_t>(planted[0]) ||
        MatchTable[2].value != static_cast<std::int64_t>(planted[1])) {
        std::fprintf(stderr, "the search did not find the two planted literals\n");
        status = 1;
    } else {
        const long base = statusKb("VmRSS:");
        resetPeak();
        WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
        t = std::chrono::steady_clock::now();
        const HWND frame = createBrowser(main);
        const bool viewOk = frame && shown(frame);
        const double view = seconds(t);
        const long afterView = statusKb("VmHWM:");
        std::printf("View:      %.3f s  %s\n           title: %s\n", view, viewOk ? "highlighted" : "NOT SHOWN",
                    frame ? title(frame).c_str() : "-");
        t = std::chrono::steady_clock::now();
        WinSendMsg(frame, WM_COMMAND, MPFROMSHORT(IDB_NEXT), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
        const bool nextOk = shown(frame);
        const double next = seconds(t);
        std::printf("F6:        %.3f s  %s (%.0f MB further)\n           title: %s\n", next,
                    nextOk ? "highlighted" : "NOT SHOWN", static_cast<double>(planted[1] - planted[0]) / 1e6,
                    title(frame).c_str());
        const long afterOne = statusKb("VmHWM:");
        double worst = 0;
        for (int i = 0; i < o.rounds; ++i)
            for (USHORT key : {IDB_PREVIOUS, IDB_NEXT}) {
                t = std::chrono::steady_clock::now();
                WinSendMsg(frame, WM_COMMAND, MPFROMSHORT(key), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
                if (!shown(frame))
                    status = 1;
                worst = std::max(worst, seconds(t));
            }
        std::printf("F5/F6 x%d: slowest %.3f s\n", o.rounds, worst);
        const long peak = statusKb("VmHWM:");
        const double capacityMb =
            static_cast<double>(o.binary ? BrowserCapacity.binary : BrowserCapacity.text) / (1024.0 * 1024.0);
        std::printf("memory:    %.0f MiB before View; browser peak +%.0f MiB after View, +%.0f MiB after F6, +%.0f MiB "
                    "after %d rounds (capacity %.0f MiB: x%.1f), now +%.0f MiB\n",
                    base / 1024.0, (afterView - base) / 1024.0, (afterOne - base) / 1024.0, (peak - base) / 1024.0, o.rounds, capacityMb,
                    (peak - base) / 1024.0 / capacityMb, (statusKb("VmRSS:") - base) / 1024.0);
        if (!viewOk || !nextOk)
            status = 1;
        if (frame)
            WinDestroyWindow(frame);
    }
    WinPostMsg(static_cast<HWND>(reinterpret_cast<std::uintptr_t>(LoaderRun.ObjectHwnd.load())), WM_QUIT, 0, 0);
    DosWaitThread(&loader, DCWW_WAIT);
    closeAllBrowsers();
    WinDestroyWindow(main);
    freeStore();
    std::filesystem::remove_all(config);
    return status;
}

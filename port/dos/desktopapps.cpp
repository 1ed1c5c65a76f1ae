// Stands in for the desktop's application registry; relies on GIO's application information.
#include "desktopapps.h"

#include "dos.h"
#include "program.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dos::desktop {
namespace {

// Programs that desktop entries use to run something else.
bool isLauncher(std::string_view name)
{
    static constexpr std::string_view launchers[] = {
        "sh", "bash", "dash", "zsh", "ksh", "fish", "env", "flatpak", "snap", "sudo", "pkexec",
        "perl", "ruby", "java", "node", "nodejs", "wine", "mono", "gjs", "tclsh", "exo-open",
        "xdg-open", "gio", "kioclient5", "kde-open5",
    };
    if (name.starts_with("python") || name.starts_with("lua"))
        return true;
    return std::find(std::begin(launchers), std::end(launchers), name) != std::end(launchers);
}

bool sameFile(const char* a, const std::string& b)
{
    struct stat sa, sb;
    return a && stat(a, &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The first word of an application's command as the library itself reads it when it starts the
// application (its own executable query keeps the quotes of a quoted path), or "".
std::string commandOf(GAppInfo* app)
{
    std::string first;
    if (!G_IS_DESKTOP_APP_INFO(app))
        return first;
    gchar* exec = g_desktop_app_info_get_string(G_DESKTOP_APP_INFO(app), "Exec");
    gchar** argv = nullptr;
    if (exec && g_shell_parse_argv(exec, nullptr, &argv, nullptr) && argv[0])
        first = argv[0];
    g_strfreev(argv);
    g_free(exec);
    return first;
}

// The installed program an application runs, by the port's own rule (absolute directories of
// PATH only), or "".
std::string programOf(GAppInfo* app)
{
    return findExactProgram(commandOf(app));
}

// What the editor's child does between fork and exec: only async-signal-safe calls, on values
// prepared before.
struct ChildSetup {
    const char* directory;
    struct rlimit limit;
    bool restoreLimit;
};

void setUpChild(gpointer data)
{
    const auto* setup = static_cast<const ChildSetup*>(data);
    setsid();
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0 && null != 0) {
        dup2(null, 0);
        close(null);
    }
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP)
            sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (setup->restoreLimit)
        setrlimit(RLIMIT_NOFILE, &setup->limit);
    if (setup->directory)
        (void)!chdir(setup->directory);
}

void notePid(GDesktopAppInfo*, GPid pid, gpointer data)
{
    *static_cast<int*>(data) = pid;
}

}  // namespace

std::optional<bool> startsInTerminal(const std::string& host)
{
    GList* all = g_app_info_get_all();
    bool inTerminal = false, windowed = false;
    for (GList* l = all; l; l = l->next) {
        auto* app = G_APP_INFO(l->data);
        if (!G_IS_DESKTOP_APP_INFO(app))
            continue;
        const std::string command = commandOf(app);
        if (command.empty() || isLauncher(std::string_view(command).substr(command.rfind('/') + 1)))
            continue;
        const std::string program = programOf(app);
        if (program.empty() || !sameFile(program.c_str(), host))
            continue;
        if (g_desktop_app_info_get_boolean(G_DESKTOP_APP_INFO(app), "Terminal"))
            inTerminal = true;
        else
            windowed = true;
    }
    g_list_free_full(all, g_object_unref);
    if (inTerminal == windowed)
        return std::nullopt;   // no entry, or entries that disagree
    return inTerminal;
}

std::vector<TextEditor> textEditors()
{
    GList* candidates = nullptr;
    if (GAppInfo* chosen = g_app_info_get_default_for_type("text/plain", FALSE))
        candidates = g_list_append(candidates, chosen);
    for (GList* l = g_app_info_get_all_for_type("text/plain"); l; l = g_list_delete_link(l, l))
        candidates = g_list_append(candidates, l->data);
    std::vector<TextEditor> editors;
    std::vector<std::string> seen;
    for (GList* l = candidates; l; l = l->next) {
        if (!G_IS_DESKTOP_APP_INFO(l->data))
            continue;
        auto* info = G_DESKTOP_APP_INFO(l->data);
        const char* id = g_app_info_get_id(G_APP_INFO(info));
        if (id && std::find(seen.begin(), seen.end(), id) != seen.end())
            continue;
        if (id)
            seen.emplace_back(id);
        gchar* exec = g_desktop_app_info_get_string(info, "Exec");
        gchar** argv = nullptr;
        TextEditor editor;
        if (exec && g_shell_parse_argv(exec, nullptr, &argv, nullptr) && argv[0]) {
            editor.program = findExactProgram(argv[0]);
            bool filesPlaced = false;
            for (gchar** a = argv + 1; *a; ++a) {
                const std::string_view word = *a;
                if (!filesPlaced && (word == "%f" || word == "%F" || word == "%u" || word == "%U")) {
                    filesPlaced = true;
                    continue;
                }
                // Within a word only "%%" means something for us; every other code is dropped,
                // a lone one with its word.
                std::string text;
                for (std::size_t i = 0; i < word.size(); ++i) {
                    if (word[i] != '%')
                        text += word[i];
                    else if (i + 1 < word.size() && word[++i] == '%')
                        text += '%';
                }
                if (text.empty() && !word.empty())
                    continue;
                (filesPlaced ? editor.after : editor.before).push_back(std::move(text));
            }
        }
        g_strfreev(argv);
        g_free(exec);
        editor.terminal = g_desktop_app_info_get_boolean(info, "Terminal");
        if (!editor.program.empty())
            editors.push_back(std::move(editor));
    }
    g_list_free_full(candidates, g_object_unref);
    return editors;
}

int openWithDefaultApplication(const std::string& file)
{
    gboolean uncertain = FALSE;
    gchar* type = g_content_type_guess(file.c_str(), nullptr, 0, &uncertain);
    GAppInfo* app = type ? g_app_info_get_default_for_type(type, FALSE) : nullptr;
    g_free(type);
    if (!app || !G_IS_DESKTOP_APP_INFO(app) || programOf(app).empty()) {
        if (app)
            g_object_unref(app);
        return kNoEditor;
    }
    // The launcher finds the application along PATH itself: it gets only the absolute
    // directories, so that what it starts is what was found here.
    GAppLaunchContext* context = g_app_launch_context_new();
    g_app_launch_context_setenv(context, "PATH", absoluteSearchPath().c_str());
    GFile* gfile = g_file_new_for_path(file.c_str());
    GList* uris = g_list_append(nullptr, g_file_get_uri(gfile));
    g_object_unref(gfile);
    ChildSetup setup{nullptr, {}, false};
    setup.restoreLimit = startingDescriptorLimit(&setup.limit);
    int started = 0;
    GError* error = nullptr;
    // Without G_SPAWN_DO_NOT_REAP_CHILD the library starts it through a child of its own that
    // ends at once: nothing is left to reap.
    const gboolean ok = g_desktop_app_info_launch_uris_as_manager(
        G_DESKTOP_APP_INFO(app), uris, context, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_SEARCH_PATH_FROM_ENVP),
        setUpChild, &setup, notePid, &started, &error);
    g_list_free_full(uris, g_free);
    g_object_unref(context);
    g_object_unref(app);
    g_clear_error(&error);
    return ok ? kOk : kStartFailed;
}

}  // namespace dos::desktop

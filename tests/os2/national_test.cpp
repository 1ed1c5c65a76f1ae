/*
 * Checks how a strftime date pattern becomes an OS/2 date order and separator, and how the country
 * query takes that pattern from the process's locale. The parser is tested with patterns alone, so
 * those cases need no installed locale. The query tests change the locale variables through a
 * guard object that restores them when its block ends. The last test builds a locale and asks for
 * it in a child process, which returns the answer through a pipe.
 */
#include "os2national.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The order is 0 for month first, 1 for day first and 2 for year first. Day, month and year must
// all occur, so "%d/%m" fails, and "%%d" is a literal percent sign and no day.
TEST(NationalTest, DateFormatsGiveOrderAndSeparator)
{
    struct Case {
        const char* format;
        bool ok;
        std::uint32_t order;
        const char* separator;
    };
    const Case cases[] = {
        {"%m/%d/%y", true, 0, "/"},            // C and en_US
        {"%d.%m.%Y", true, 1, "."},            // de_DE
        {"%d/%m/%y", true, 1, "/"},            // en_GB
        {"%Y-%m-%d", true, 2, "-"},            // sv_SE
        {"%F", true, 2, "-"},
        {"%D", true, 0, "/"},
        {"%-d.%-m.%Y", true, 1, "."},          // flags and widths
        {"%Od/%Om/%Ey", true, 1, "/"},         // alternative digits
        {"%Y\xe5\xb9\xb4%m\xe6\x9c\x88%d\xe6\x97\xa5", true, 2, "/"},   // a letter, not one character
        {"%e %b %Y", true, 1, " "},
        {"%d%m%Y", true, 1, "/"},              // no separator
        {"%%d %H:%M", false, 0, ""},
        {"%d/%m", false, 0, ""},
        {"", false, 0, ""},
        {"%", false, 0, ""},
    };
    for (const Case& c : cases) {
        // Neither start value is a possible result, so a parser that reports success without
        // writing its outputs is caught.
        std::uint32_t order = 99;
        char separator[2] = "?";
        ASSERT_EQ(os2::parseDateFormat(c.format, &order, separator), c.ok) << c.format;
        if (!c.ok)
            continue;
        EXPECT_EQ(order, c.order) << c.format;
        EXPECT_STREQ(separator, c.separator) << c.format;
    }
}

// Sets the locale variables for one test and puts them back.
class LocaleEnvironment {
public:
    // Clears all four variables before setting its own, so that no setting of the machine can take
    // part. The old values are copied into strings, because a pointer from getenv() may not
    // outlast a later change of the environment.
    LocaleEnvironment(const char* all, const char* locpath = nullptr)
    {
        for (const char* name : {"LC_ALL", "LC_TIME", "LANG", "LOCPATH"}) {
            const char* v = std::getenv(name);
            saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
            unsetenv(name);
        }
        setenv("LC_ALL", all, 1);
        if (locpath)
            setenv("LOCPATH", locpath, 1);
    }
    ~LocaleEnvironment()
    {
        // A variable that was not set before is removed again, not left behind as empty text.
        for (auto& [name, value] : saved_)
            value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(NationalTest, CountryInfoComesFromTheLocale)
{
    COUNTRYINFO info;
    std::uint32_t length = 0;
    {
        LocaleEnvironment env("C");
        ASSERT_EQ(DosQueryCtryInfo(sizeof info, nullptr, &info, &length), 0);
        EXPECT_EQ(length, sizeof info);
        EXPECT_EQ(info.dateFormat, 0u);
        EXPECT_STREQ(info.dateSeparator, "/");
    }
    {
        // A locale that cannot be loaded is reported as an error instead of being answered with
        // the values of "C".
        LocaleEnvironment env("xx_NOWHERE.UTF-8");
        EXPECT_EQ(DosQueryCtryInfo(sizeof info, nullptr, &info, &length), kCountryInfoUnavailable);
    }
    EXPECT_EQ(DosQueryCtryInfo(sizeof info, nullptr, nullptr, &length), 87);
}

TEST(NationalTest, AnInstalledLocaleGivesItsOwnDateFormat)
{
    // Build a German locale into a temporary directory; skipped where the tools are missing.
    std::string dir = (std::filesystem::temp_directory_path() / ("vandrel-locale-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    std::string command = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "localedef cannot build de_DE here";
    }
    // Asked in a child: the C library keeps (and never frees) what it learns from LOCPATH.
    COUNTRYINFO info;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        LocaleEnvironment env("de_DE.UTF-8", dir.c_str());
        COUNTRYINFO child;
        const int rc = DosQueryCtryInfo(sizeof child, nullptr, &child, nullptr);
        // The structure is sent as raw bytes, which works because both ends are the same program.
        // After a failed query nothing is written, and the parent sees a short read.
        const bool sent = rc == 0 && write(fds[1], &child, sizeof child) == static_cast<ssize_t>(sizeof child);
        // _exit() leaves without the exit handlers and buffered output that the child inherited
        // from the test program.
        _exit(sent ? 0 : 1);
    }
    // The parent must give up its own writing end. Otherwise read() would wait forever when the
    // child ends without sending anything.
    close(fds[1]);
    const ssize_t got = read(fds[0], &info, sizeof info);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::filesystem::remove_all(dir);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof info)) << "the query failed";
    EXPECT_EQ(info.dateFormat, 1u);
    EXPECT_STREQ(info.dateSeparator, ".");
}

}  // namespace

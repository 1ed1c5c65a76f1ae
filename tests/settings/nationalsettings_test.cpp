/*
 * Runs readNationalSettings under several locales and user keys and checks what it leaves in
 * DateOrder and DateSeparator. The two values are settled separately, so a key for one of them
 * does not touch the other.
 */
#include "nationalsettings.h"
#include "os2prf.h"
#include "sharedrecords.h"
#include "temptree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

TEST(NationalSettingsTest, UserValuesThenLocaleThenDefault)
{
    struct Case {
        const char* what;
        const char* locale;
        std::optional<std::string> iDate, sDate;
        int order;
        const char* separator;
    };
    // 65538 is 0x10002, and its low 16 bits leave order 2.
    const Case cases[] = {
        {"the C locale", "C", {}, {}, 0, "/"},
        {"no locale to be had", "xx_NOWHERE.UTF-8", {}, {}, 0, "/"},
        {"the user's keys win", "C", "1", ".", 1, "."},
        {"the user's keys win over a failed query", "xx_NOWHERE.UTF-8", "2", "-", 2, "-"},
        {"only the order set", "C", "1", {}, 1, "/"},
        {"the low 16 bits of the order", "C", "65538", {}, 2, "/"},
        {"the separator cut to one character", "C", {}, "::", 0, ":"},
    };
    const char* saved = std::getenv("LC_ALL");
    // The text is copied because the setenv calls below may invalidate the pointer from getenv.
    // Afterwards the pointer only tells whether the variable was set at all, so that it can be
    // removed again if not.
    const std::string savedAll = saved ? saved : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempTree tree;
        resetSharedRecords();
        setenv("LC_ALL", c.locale, 1);
        if (c.iDate)
            PrfWriteProfileString(HINI_USERPROFILE, "PM_National", "iDate", c.iDate->c_str());
        if (c.sDate)
            PrfWriteProfileString(HINI_USERPROFILE, "PM_National", "sDate", c.sDate->c_str());
        readNationalSettings();
        EXPECT_EQ(DateOrder, c.order);
        EXPECT_STREQ(DateSeparator, c.separator);
    }
    saved ? setenv("LC_ALL", savedAll.c_str(), 1) : unsetenv("LC_ALL");
    resetSharedRecords();
}

}  // namespace

/*
 * Collects the defaults first, from the country information or else 0 and "/", and passes them to
 * the profile queries, which answer with them where the user has set nothing.
 */
#include "nationalsettings.h"

#include "os2national.h"
#include "os2prf.h"
#include "sharedrecords.h"

void readNationalSettings()
{
    COUNTRYINFO info;
    COUNTRYCODE code;
    std::uint32_t length = 0;
    std::int32_t order = 0;
    const char* separator = "/";
    if (DosQueryCtryInfo(sizeof info, &code, &info, &length) == 0) {
        order = static_cast<std::int32_t>(info.dateFormat);
        separator = info.dateSeparator;
    }
    DateOrder = static_cast<std::int16_t>(PrfQueryProfileInt(HINI_USERPROFILE, "PM_National", "iDate", order));
    PrfQueryProfileString(HINI_USERPROFILE, "PM_National", "sDate", separator, DateSeparator, sizeof DateSeparator);
}

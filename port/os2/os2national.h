// Stands in for the OS/2 country information (DosQueryCtryInfo); relies on the C library's locale
// data: the date format of LC_TIME (as LC_ALL, LC_TIME and LANG name it) gives the date order and
// separator.
#pragma once

#include <cstdint>
#include <string_view>

// Which country and code page to ask for; 0 and 0 are the current ones (the only ones known).
struct COUNTRYCODE {
    std::uint32_t country = 0;
    std::uint32_t codepage = 0;
};

// What the port knows of a country. dateFormat: 0 month-day-year, 1 day-month-year,
// 2 year-month-day. dateSeparator: one character and a NUL.
struct COUNTRYINFO {
    std::uint32_t country = 0;
    std::uint32_t codepage = 0;
    std::uint32_t dateFormat = 0;
    char dateSeparator[2] = {'/', '\0'};
};

// Status of DosQueryCtryInfo when the locale cannot be had (ours).
constexpr int kCountryInfoUnavailable = 395;

// Fills info (size bytes of it; *length gets the bytes filled) with the current locale's date
// format. 0 on success; kCountryInfoUnavailable when the environment names a locale that is not
// installed or whose date format has no day, month and year; 87 for a bad argument.
int DosQueryCtryInfo(std::uint32_t size, const COUNTRYCODE* code, COUNTRYINFO* info,
                     std::uint32_t* length);

namespace os2 {

// Reads the order and separator of a strftime date format ("%d.%m.%Y" gives 1 and "."). The
// separator is the first byte between the first two fields; none, or one that is not printable
// ASCII (the first byte of a multi-byte letter), gives "/". False when the format does not name a
// day, a month and a year.
bool parseDateFormat(std::string_view format, std::uint32_t* order, char* separator);

}  // namespace os2

// Stands in for DosQueryCtryInfo; relies on newlocale and nl_langinfo_l(D_FMT) of the C library.
#include "os2national.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <string>

namespace {

// The date field a strftime conversion stands for; a compound (%D, %F) gives its fields.
std::string fieldsOf(char conversion)
{
    switch (conversion) {
    case 'd': case 'e':
        return "d";
    case 'm': case 'b': case 'h': case 'B':
        return "m";
    case 'y': case 'Y': case 'C': case 'G': case 'g':
        return "y";
    case 'D':
        return "m/d/y";
    case 'F':
        return "y-m-d";
    default:
        return "";
    }
}

}  // namespace

namespace os2 {

bool parseDateFormat(std::string_view format, std::uint32_t* order, char* separator)
{
    // Flatten the format into a sequence of field letters (d, m, y) and literal bytes.
    std::string flat;
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') {
            if (c == 'd' || c == 'm' || c == 'y')
                c = ' ';   // a literal letter must not pass for a field below
            flat += c;
            continue;
        }
        std::size_t j = i + 1;
        while (j < format.size() && std::strchr("-_0^#", format[j]))
            ++j;
        while (j < format.size() && format[j] >= '0' && format[j] <= '9')
            ++j;
        if (j < format.size() && (format[j] == 'E' || format[j] == 'O'))
            ++j;
        if (j >= format.size())
            break;
        if (format[j] == '%')
            flat += ' ';
        else
            flat += "\x01" + fieldsOf(format[j]) + "\x01";
        i = j;
    }
    // Fields are the letters between \x01 marks (compounds keep their own separator inside).
    std::string fields;
    std::string between;   // the literal bytes after the first field
    bool inField = false, afterFirst = false, gotSeparator = false;
    char sep = 0;
    for (char c : flat) {
        if (c == '\x01') {
            inField = !inField;
            continue;
        }
        bool field = inField && (c == 'd' || c == 'm' || c == 'y');
        if (field) {
            if (fields.find(c) == std::string::npos)
                fields += c;
            if (afterFirst && !gotSeparator) {
                gotSeparator = true;
                sep = between.empty() ? 0 : between.front();
            }
            afterFirst = true;
        } else if (afterFirst && !gotSeparator) {
            between += c;
        }
    }
    if (fields.size() != 3)
        return false;
    if (fields[0] == 'y')
        *order = 2;
    else if (fields[0] == 'm')
        *order = 0;
    else
        *order = 1;
    unsigned char u = static_cast<unsigned char>(sep);
    separator[0] = u >= 0x20 && u < 0x7F ? sep : '/';
    separator[1] = '\0';
    return true;
}

}  // namespace os2

int DosQueryCtryInfo(std::uint32_t size, const COUNTRYCODE* code, COUNTRYINFO* info, std::uint32_t* length)
{
    if (!info || size == 0 || (code && (code->country != 0 || code->codepage != 0)))
        return 87;
    locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0))
        return kCountryInfoUnavailable;
    COUNTRYINFO result;
    const char* format = nl_langinfo_l(D_FMT, loc);
    bool ok = format && os2::parseDateFormat(format, &result.dateFormat, result.dateSeparator);
    freelocale(loc);
    if (!ok)
        return kCountryInfoUnavailable;
    std::uint32_t n = size < sizeof result ? size : static_cast<std::uint32_t>(sizeof result);
    std::memcpy(info, &result, n);
    if (length)
        *length = n;
    return 0;
}

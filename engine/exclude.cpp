#include "exclude.h"

#include "dos.h"

std::vector<std::string> ExcludePatterns;
std::atomic<std::uint32_t> ExcludedCount{0};

namespace {

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

// The next component of `path` from `*at` on, moving *at past it and its separator.
std::string_view nextComponent(std::string_view path, std::size_t* at)
{
    std::size_t end = *at;
    while (end < path.size() && !isSeparator(path[end]))
        ++end;
    const std::string_view part = path.substr(*at, end - *at);
    *at = end < path.size() ? end + 1 : end;
    return part;
}

// An anchored pattern against the entry's path below the start directory: as many components,
// each matching its own.
bool matchAnchored(std::string_view pattern, std::string_view below, std::string_view name)
{
    std::size_t p = 0;
    while (p < pattern.size() && isSeparator(pattern[p]))
        ++p;   // "\build" is anchored as "build\x" is
    std::size_t b = 0;
    while (p < pattern.size()) {
        const std::string_view part = nextComponent(pattern, &p);
        if (b < below.size()) {
            if (!dos::matchPattern(part, nextComponent(below, &b)))
                return false;
        } else {
            // The last component is the entry's name; a longer pattern names something below it.
            return p >= pattern.size() && dos::matchPattern(part, name);
        }
    }
    return false;
}

}  // namespace

void setExcludes(std::string_view list)
{
    ExcludePatterns.clear();
    addExcludes(list);
}

void addExcludes(std::string_view list)
{
    std::size_t at = 0;
    while (at <= list.size()) {
        std::size_t end = list.find(';', at);
        if (end == std::string_view::npos)
            end = list.size();
        std::string_view part = list.substr(at, end - at);
        while (!part.empty() && (part.front() == ' ' || part.front() == '\t'))
            part.remove_prefix(1);
        while (!part.empty() && (part.back() == ' ' || part.back() == '\t'))
            part.remove_suffix(1);
        if (!part.empty())
            ExcludePatterns.emplace_back(part);
        at = end + 1;
    }
}

std::string joinExcludes(const std::vector<std::string>& patterns)
{
    std::string text;
    for (const std::string& p : patterns) {
        if (!text.empty())
            text += ';';
        text += p;
    }
    return text;
}

bool isExcluded(std::string_view directory, std::size_t startLength, std::string_view name)
{
    if (ExcludePatterns.empty())
        return false;
    const std::string_view below = startLength < directory.size() ? directory.substr(startLength) : std::string_view();
    for (const std::string& pattern : ExcludePatterns) {
        const std::size_t special = pattern.find_first_of("*?\\/");
        if (special == std::string::npos) {
            // A plain name, the common case: most entries differ from it in length.
            if (pattern.size() == name.size() && dos::matchPattern(pattern, name))
                return true;
            continue;
        }
        const bool anchored = pattern.find_first_of("\\/", special) != std::string::npos;
        if (anchored ? matchAnchored(pattern, below, name) : dos::matchPattern(pattern, name))
            return true;
    }
    return false;
}

/*
 * Builds the index of the tree named in the filespec field and writes it out, with progress and
 * outcome going to the sink's status line. treeOf turns the typed text into a host directory,
 * buildIndex fills an IndexData in memory, and writeIndexFile is reached only after that build has
 * succeeded. The search state is 1 from before the build until its outcome is shown.
 */
#include "indextree.h"

#include "dos.h"
#include "indexbuild.h"
#include "indexfile.h"
#include "readahead.h"
#include "searchsink.h"
#include "sharedrecords.h"
#include "shelltexts.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

// The tree a filespec names, as a search would walk it.
std::string treeOf(const std::string& spec)
{
    std::string host, pattern;
    bool atRoot = false;
    const int fd = dos::openSearchDirectory(spec, &host, &atRoot, &pattern);
    if (fd < 0)
        return {};
    dos::closeDirectory(fd);
    // With host "/home" and pattern "src" the tree is "/home/src" if that is a directory,
    // otherwise "/home".
    if (!pattern.empty() && !dos::hasWildcards(pattern)) {
        const std::string named = host + (host == "/" ? "" : "/") + pattern;
        struct stat st;
        if (stat(named.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return named;
    }
    return host;
}

std::string format(unsigned int id, const std::string& a, unsigned long x = 0, unsigned long y = 0)
{
    // The string comes first, then the two numbers; longer text is cut at 1023 characters.
    char text[1024];
    std::snprintf(text, sizeof text, shellString(id), a.c_str(), x, y);
    return text;
}

}  // namespace

void indexThisTree(SearchSink& sink, HWND main)
{
    char spec[4096] = "";
    WinQueryDlgItemText(main, SearchSink::kFilesCombo, sizeof spec, spec);
    const std::string tree = treeOf(spec);
    std::string dosTree = tree;
    dos::dosPathFromHost(tree, &dosTree);
    if (tree.empty()) {
        sink.setStatusText(format(IDS_INDEXNOTREE, spec));
        return;
    }
    sink.postSearchState(1);
    // A bar of twenty steps: the status line shows it only when a step is passed.
    int shown = -1;
    auto progress = [&](std::uint64_t done, std::uint64_t total) {
        // 50 of 200 gives step 5: five '#' and fifteen '.'. A total of zero counts as complete,
        // which also avoids the division.
        const int step = total == 0 ? 20 : static_cast<int>(done * 20 / total);
        if (step == shown)
            return;
        shown = step;
        std::string text = format(IDS_INDEXING, dosTree, static_cast<unsigned long>(done),
                                  static_cast<unsigned long>(total));
        text += " [" + std::string(static_cast<std::size_t>(step), '#') + std::string(static_cast<std::size_t>(20 - step), '.')
                + "]";
        sink.setStatusText(text);
    };
    sink.setStatusText(format(IDS_INDEXING, dosTree));
    vindex::IndexData data;
    vindex::BuildReport report;
    const int rc = vindex::buildIndex(tree, &data, searchThreadCount(), &RequestRun.Running, &report, progress);
    std::string why;
    struct stat st;
    // A stop is tested first to get its own message. The stat must succeed before the write,
    // because its st_dev helps to choose the index file.
    if (rc == vindex::kBuildStopped) {
        sink.setStatusText(shellString(IDS_INDEXSTOPPED));
    } else if (rc != 0 || stat(data.root.c_str(), &st) != 0) {
        sink.setStatusText(format(IDS_INDEXNOTREE, dosTree));
    } else if (vindex::writeIndexFile(vindex::indexFileFor(data.root, st.st_dev), data, &why) != 0) {
        char text[1024];
        std::snprintf(text, sizeof text, shellString(IDS_INDEXNOTWRITTEN), dosTree.c_str(), why.c_str());
        sink.setStatusText(text);
    } else {
        sink.setStatusText(format(IDS_INDEXBUILT, dosTree, static_cast<unsigned long>(report.files),
                                  static_cast<unsigned long>(report.alwaysScan)));
    }
    sink.postSearchState(0);
}

// A temporary file tree for tests, with its own configuration directory (XDG_CONFIG_HOME) so that
// no test reads or writes the real home configuration, and drive letters mapped into the tree.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

class TempTree {
public:
    // Creates the tree and points XDG_CONFIG_HOME at <tree>/.config-home; reinitialises the port.
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // Host path of the tree's root, and of a relative path inside it.
    const std::string& root() const { return root_; }
    std::string path(std::string_view relative) const;

    // Creates a file (and its directories) with the given bytes; returns its host path.
    std::string file(std::string_view relative, std::string_view bytes = {});
    std::string dir(std::string_view relative);
    // Sets the last-write time of an entry to a local date.
    void setDate(std::string_view relative, int year, int month, int day);
    void setSize(std::string_view relative, std::uint64_t size);

    // Writes the drive map (letter -> relative directory inside the tree, or an absolute path) and
    // reinitialises the port, whose current drive and directories are then those of the process.
    void mapDrives(const std::vector<std::pair<char, std::string>>& drives);
    // The DOS path of a relative path inside the tree on drive C:.
    std::string dosPath(std::string_view relative) const;
    // Points HOME at a directory of the tree (created) until the tree goes; programs the test
    // starts inherit it.
    void setHome(std::string_view relative);

private:
    std::string root_;
    std::string oldConfig_;
    bool hadConfig_ = false;
    std::string oldHome_;
    bool homeSet_ = false, hadHome_ = false;
};

}  // namespace testsupport

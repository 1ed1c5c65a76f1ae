// Runs a fuzz target once over its inputs, as libFuzzer's -runs=0 does over a corpus, with the
// project's own compiler and without libFuzzer: the empty input first, then each file named on
// the command line and every file of each directory named, in name order. A target whose harness
// has gone stale, or an input that trips it, ends the run (the target aborts); the input is named
// on stderr before it runs. A directory without inputs is an error, so a lost corpus never passes.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size);

namespace {

// Each input in a buffer of exactly its size, as libFuzzer hands it over, so that a read past its
// end is caught under AddressSanitizer.
void runOne(const std::string& name, const std::string& bytes)
{
    std::fprintf(stderr, "input %s (%zu bytes)\n", name.c_str(), bytes.size());
    const std::unique_ptr<unsigned char[]> data(new unsigned char[bytes.empty() ? 1 : bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), data.get());
    LLVMFuzzerTestOneInput(data.get(), bytes.size());
}

}  // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        if (!fs::is_directory(argv[i], ec)) {
            inputs.emplace_back(argv[i]);
            continue;
        }
        std::vector<fs::path> files;
        for (const fs::directory_entry& e : fs::directory_iterator(argv[i], ec))
            if (e.is_regular_file(ec))
                files.push_back(e.path());
        if (files.empty()) {
            std::fprintf(stderr, "%s: no inputs in %s\n", argv[0], argv[i]);
            return 2;
        }
        std::sort(files.begin(), files.end());
        inputs.insert(inputs.end(), files.begin(), files.end());
    }
    runOne("(empty)", std::string());
    for (const fs::path& input : inputs) {
        std::ifstream in(input, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], input.c_str());
            return 2;
        }
        runOne(input.string(), std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    std::printf("%zu inputs passed\n", inputs.size() + 1);
    return 0;
}

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

bool runFile(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
        return false;
    }
    const std::vector<std::uint8_t> bytes(
        (std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}

} // namespace

// Without libFuzzer: runs the target once over every file given, and every
// file of the folders given, so the seed corpus is exercised by every build.
// Flags are libFuzzer's and mean nothing here: they are refused before any
// input runs, so that a script meant for a fuzzing build fails plainly.
int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') {
            std::fprintf(stderr,
                "%s: '%s' is a fuzzer flag, but this build replays inputs only; "
                "configure with -DQAD_FUZZ=ON (clang) to fuzz\n",
                argv[0], argv[i]);
            return 2;
        }
    }
    int runs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error)) {
            if (!runFile(path))
                return 2;
            ++runs;
            continue;
        }
        if (!std::filesystem::is_directory(path, error)) {
            std::fprintf(stderr, "%s: '%s' is neither a file nor a folder\n", argv[0], argv[i]);
            return 2;
        }
        for (const auto &entry : std::filesystem::directory_iterator(path, error)) {
            if (!entry.is_regular_file(error))
                continue;
            if (!runFile(entry.path()))
                return 2;
            ++runs;
        }
        if (error) {
            std::fprintf(stderr, "%s: '%s' cannot be listed: %s\n", argv[0], argv[i],
                error.message().c_str());
            return 2;
        }
    }
    std::printf("%d inputs run\n", runs);
    return runs > 0 ? 0 : 1;
}

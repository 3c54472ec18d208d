#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace halden::bench {

// A scratch folder holding image.bin, size bytes drawn from the seed, removed with
// everything in it.
struct ImageWorkspace {
    ImageWorkspace(std::size_t size, unsigned seed) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "halden-bench-XXXXXX").string();
        dir = mkdtemp(pattern.data()) ? pattern : "";
        image.resize(size);
        std::mt19937 random(seed);
        for (char& b : image) {
            b = static_cast<char>(random());
        }
        std::ofstream(dir / "image.bin", std::ios::binary).write(image.data(), size);
    }
    ~ImageWorkspace() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    ImageWorkspace(const ImageWorkspace&) = delete;
    ImageWorkspace& operator=(const ImageWorkspace&) = delete;

    std::filesystem::path dir;
    std::string image;
};

} // namespace halden::bench

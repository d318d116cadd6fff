// A fresh folder below the system's temporary folder, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TTempFolder {
public:
    TTempFolder()
    {
        // mkdtemp replaces the six trailing X's in place and creates the folder, so the pattern
        // must sit in a writable buffer, which then holds the final name.
        std::string pattern = (std::filesystem::temp_directory_path() / "veltora-test-XXXXXX").string();
        // When mkdtemp fails, Path_ is left empty.
        Path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TTempFolder()
    {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        std::filesystem::remove_all(Path_, ec);
    }
    // Copying is deleted so that only one object ever removes the folder.
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    // The folder with a trailing slash.
    std::string Path() const { return Path_ + "/"; }
    std::string operator/(const std::string& name) const { return Path_ + "/" + name; }

    void WriteFile(const std::string& name, const std::string& bytes) const
    {
        // Parent folders are made first, so a name such as "a/b.txt" can be written in one call.
        std::filesystem::create_directories(std::filesystem::path(*this / name).parent_path());
        std::ofstream(*this / name, std::ios::binary) << bytes;
    }
    std::string ReadFile(const std::string& name) const
    {
        std::ifstream in(*this / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(*this / name); }

private:
    std::string Path_;
};

#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "support/error.hpp"

namespace vf::docs {

// Every file a page needs is read through a resolver. A failure carries the
// system's description only; callers fall back to defaults and show nothing.
class AssetResolver {
public:
    virtual ~AssetResolver() = default;
    // The whole file as text; content that is not UTF-8 is a failure.
    virtual Result<std::string> read_text(const std::string& path) const = 0;
    virtual Result<std::string> read_bytes(const std::string& path) const = 0;
};

// Paths go to the file system unchanged (relative ones against the working
// directory).
class FsAssetResolver final : public AssetResolver {
public:
    Result<std::string> read_text(const std::string& path) const override;
    Result<std::string> read_bytes(const std::string& path) const override;
};

// Relative paths are joined onto a root; absolute ones are used unchanged.
class RootedAssetResolver final : public AssetResolver {
public:
    explicit RootedAssetResolver(std::filesystem::path root) : root_(std::move(root)) {}
    Result<std::string> read_text(const std::string& path) const override;
    Result<std::string> read_bytes(const std::string& path) const override;
    std::string resolve(const std::string& path) const;

private:
    std::filesystem::path root_;
};

}  // namespace vf::docs

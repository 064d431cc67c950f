#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "sample/evo_builder.h"

namespace tarnwick::sample {

// A file written piece by piece; every failure throws std::runtime_error
// with the file's name.
class FileSink {
  public:
    explicit FileSink(const std::filesystem::path& path)
        : path_(path), out_(path, std::ios::binary | std::ios::trunc) {
        check();
    }
    void write(const Bytes& bytes) {
        out_.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        check();
    }
    void close() {
        out_.close();
        check();
    }

  private:
    void check() {
        if (!out_) {
            throw std::runtime_error("cannot write " + path_.string());
        }
    }
    std::filesystem::path path_;
    std::ofstream out_;
};

}  // namespace tarnwick::sample

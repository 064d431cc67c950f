#include "playlist/tag_scanner.h"

#include <utility>

#include "engine/errors.h"

namespace tarnwick {

namespace {

// Two blanks per nesting level.
constexpr std::size_t kIndentWidth = 2;

}  // namespace

TagScanner::TagScanner(std::vector<std::string>& tags, TagHandler onTag, std::size_t budget)
    : tags_(tags), onTag_(std::move(onTag)), budget_(budget) {}

void TagScanner::feed(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = data[i];
        if (b == '<') {
            inTag_ = true;
            ++depth_;
        }
        if (inTag_) {
            addByteToTag(b);
        }
        if (b == '/' && previous_ == '<') {
            // A closing tag sits one level above the content of its element.
            depth_ -= 2;
            line_.erase(0, kIndentWidth);
        }
        if (b == '>') {
            endTag();
        }
        beforePrevious_ = previous_;
        previous_ = b;
    }
    ensureRoom(line_.size());
}

void TagScanner::addByteToTag(std::uint8_t b) {
    // Line breaks and tabs inside a tag (any control byte) become one blank,
    // so that every tag is one line.
    if (b >= 32) {
        line_ += static_cast<char>(b);
    } else if (line_.empty() || line_.back() != ' ') {
        line_ += ' ';
    }
}

void TagScanner::endTag() {
    inTag_ = false;
    const std::size_t cost = line_.size() + sizeof(std::string);
    ensureRoom(cost);
    held_ += cost;
    tags_.push_back(line_);
    onTag_(tags_.back());
    line_.clear();
    // Empty elements, processing instructions and comments close themselves.
    if (previous_ == '/') {
        --depth_;
    }
    if (previous_ == '?') {
        --depth_;
    }
    if (previous_ == '-' && beforePrevious_ == '-') {
        --depth_;
    }
    if (depth_ > 0) {
        const auto width = static_cast<std::size_t>(depth_) * kIndentWidth;
        ensureRoom(width);
        line_.assign(width, ' ');
    }
}

void TagScanner::ensureRoom(std::size_t bytes) const {
    if (bytes > budget_ - held_) {
        throw CommandError("Too many tags in the playlist: their list would exceed " +
                           std::to_string(budget_) + " bytes");
    }
}

}  // namespace tarnwick

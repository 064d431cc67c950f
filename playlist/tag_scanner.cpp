#include "playlist/tag_scanner.h"

#include <algorithm>
#include <utility>

namespace tarnwick {

namespace {

// Two blanks per nesting level.
constexpr std::size_t kIndentWidth = 2;

std::string refusal(std::size_t budget) {
    return "Too many tags in the playlist: their list would exceed " + std::to_string(budget) +
           " bytes";
}

}  // namespace

TagScanner::TagScanner(std::vector<std::string>& tags, TagHandler onTag, std::size_t budget)
    : tags_(tags), onTag_(std::move(onTag)), budget_(budget, refusal(budget)) {
    budget_.take(linesCost(tags_));
}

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
            dropFromFront(kIndentWidth);
        }
        if (b == '>') {
            endTag();
        }
        beforePrevious_ = previous_;
        previous_ = b;
    }
}

void TagScanner::addByteToTag(std::uint8_t b) {
    // Line breaks and tabs inside a tag (any control byte) become one blank,
    // so that every tag is one line.
    if (b >= 32) {
        append(static_cast<char>(b));
    } else if (lineLength() == 0 || line_.back() != ' ') {
        append(' ');
    }
}

void TagScanner::append(char c) {
    if (line_.size() == line_.capacity()) {
        makeRoomInLine();
    }
    line_.push_back(c);
}

void TagScanner::makeRoomInLine() {
    // Moving the rest of the line to the front costs at most three times the
    // characters dropped since the last move, so the scan stays linear; the
    // buffer grows only when the line itself needs it.
    if (dropped_ > 0 && dropped_ * 4 >= line_.size()) {
        line_.erase(line_.begin(), line_.begin() + static_cast<std::ptrdiff_t>(dropped_));
        dropped_ = 0;
    } else {
        budget_.reserve(line_, line_.size() + 1);
    }
}

void TagScanner::dropFromFront(std::size_t count) {
    // A line shorter than `count` loses what it has.
    dropped_ += std::min(count, lineLength());
}

void TagScanner::endTag() {
    inTag_ = false;
    // The list holds each line at its exact size; the line buffer is reused.
    const std::size_t length = lineLength();
    budget_.reserve(tags_, tags_.size() + 1);
    budget_.take(stringCost(length));
    tags_.emplace_back(line_.begin() + static_cast<std::ptrdiff_t>(dropped_), line_.end());
    onTag_(tags_.back());
    line_.clear();
    dropped_ = 0;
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
        budget_.reserve(line_, width);
        line_.assign(width, ' ');
    }
}

}  // namespace tarnwick

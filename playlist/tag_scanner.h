#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "playlist/heap_budget.h"

namespace tarnwick {

// Enough for the tag list of any real playlist, small enough that a hostile
// file (millions of tags, nesting that indents every line further) ends with
// an error instead of exhausting memory.
inline constexpr std::size_t kTagListBudget = std::size_t{128} << 20;

// Collects the text of every tag of an XML file, one line per tag, indented by
// two blanks per nesting level, without parsing the XML: the nesting is
// counted from "<", "</", "/>", "?>" and "-->". Bytes come in blocks of any
// size; a tag cut by a block end continues in the next block. The work is
// linear in the size of the file.
class TagScanner {
  public:
    // Called with each line right after it was added to the list.
    using TagHandler = std::function<void(const std::string& line)>;

    // Throws CommandError when the list and the line being collected would
    // hold more than `budget` bytes of heap (counted with HeapBudget: the
    // list's capacity, each line at its exact size, the line buffer's
    // capacity), also counting what the list holds already.
    TagScanner(std::vector<std::string>& tags, TagHandler onTag,
               std::size_t budget = kTagListBudget);

    void feed(const std::uint8_t* data, std::size_t size);

  private:
    void addByteToTag(std::uint8_t b);
    void append(char c);
    void makeRoomInLine();
    void dropFromFront(std::size_t count);
    void endTag();
    std::size_t lineLength() const { return line_.size() - dropped_; }

    std::vector<std::string>& tags_;
    TagHandler onTag_;
    HeapBudget budget_;
    // The line being collected is line_ without its first dropped_
    // characters. A closing tag drops an indent unit from the front; moving
    // the rest of a long line for each one would make the scan quadratic, so
    // the dropped part is given back only when the buffer is full.
    std::vector<char> line_;
    std::size_t dropped_ = 0;
    std::int64_t depth_ = 0;
    bool inTag_ = false;
    std::uint8_t previous_ = 0;        // the byte before the current one
    std::uint8_t beforePrevious_ = 0;  // and the one before that
};

}  // namespace tarnwick

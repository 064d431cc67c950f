#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarnwick {

// Enough for the tag list of any real playlist, small enough that a hostile
// file (millions of tags, nesting that indents every line further) ends with
// an error instead of exhausting memory.
inline constexpr std::size_t kTagListBudget = std::size_t{128} << 20;

// Collects the text of every tag of an XML file, one line per tag, indented by
// two blanks per nesting level, without parsing the XML: the nesting is
// counted from "<", "</", "/>", "?>" and "-->". Bytes come in blocks of any
// size; a tag cut by a block end continues in the next block.
class TagScanner {
  public:
    // Called with each line right after it was added to the list.
    using TagHandler = std::function<void(const std::string& line)>;

    // Throws CommandError when the list would take more than `budget` bytes of
    // memory: the text of its lines, the line being collected and a string's
    // own size per line.
    TagScanner(std::vector<std::string>& tags, TagHandler onTag,
               std::size_t budget = kTagListBudget);

    void feed(const std::uint8_t* data, std::size_t size);

  private:
    void addByteToTag(std::uint8_t b);
    void endTag();
    void ensureRoom(std::size_t bytes) const;

    std::vector<std::string>& tags_;
    TagHandler onTag_;
    std::size_t budget_;
    std::size_t held_ = 0;  // bytes the list holds so far
    std::string line_;
    std::int64_t depth_ = 0;
    bool inTag_ = false;
    std::uint8_t previous_ = 0;        // the byte before the current one
    std::uint8_t beforePrevious_ = 0;  // and the one before that
};

}  // namespace tarnwick

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace textlayout {

// The height of every paragraph in lines, with the sum of the heights before
// any paragraph and the paragraph at any height, each in O(log n) plus a
// short scan: the view asks these on every scroll and keystroke, with a
// million paragraphs. Paragraphs can be added and removed anywhere (Enter in
// the first line must not cost in proportion to the text), so the heights
// live in blocks of about a thousand, with Fenwick trees of the blocks'
// paragraph counts and height sums over them. Each height also says whether
// it was measured or only estimated.
class HeightMap {
public:
    // Writes the estimated heights of paragraphs [first, first + count) to
    // out: called for a block of paragraphs at a time, so that a pass over
    // a million of them is a tight loop.
    using Fill = std::function<void(std::size_t first, std::size_t count, std::int32_t* out)>;

    // `count` paragraphs, estimated as `fill` says: one pass.
    void assign(std::size_t count, const Fill& fill);
    // The same for paragraphs [index, index + count) put before `index`.
    void insert(std::size_t index, std::size_t count, const Fill& fill);
    void erase(std::size_t index, std::size_t count);
    // Every height estimated again except those of `kept` (in increasing
    // order), in one pass.
    void reestimate(const Fill& fill, const std::vector<std::size_t>& kept);

    // Every height kept, but only as an estimate: the text changed in ways
    // that may move its lines but kept every paragraph's length.
    void forgetExact();

    [[nodiscard]] std::size_t size() const noexcept { return size_; }
    [[nodiscard]] std::int64_t total() const noexcept { return total_; }
    [[nodiscard]] std::int32_t height(std::size_t index) const;
    [[nodiscard]] bool exact(std::size_t index) const;
    void set(std::size_t index, std::int32_t height, bool exact);

    // The heights of paragraphs [0, index).
    [[nodiscard]] std::int64_t prefix(std::size_t index) const;
    // The paragraph covering height y: prefix(i) <= y < prefix(i + 1),
    // clamped to the first and the last paragraph.
    [[nodiscard]] std::size_t find(std::int64_t y) const;

private:
    struct Block {
        std::vector<std::int32_t> heights;
        std::vector<std::uint8_t> exact;
        std::int64_t sum = 0;
    };
    struct Where {
        std::size_t block;
        std::size_t offset;
    };

    [[nodiscard]] Where locate(std::size_t index) const;
    void rebuildTrees();
    void addToTrees(std::size_t block, std::int64_t count, std::int64_t sum);
    void splitIfLarge(std::size_t block);
    void mergeIfSmall(std::size_t block);

    std::vector<Block> blocks_;
    // 1-based Fenwick trees over the blocks.
    std::vector<std::int64_t> countTree_;
    std::vector<std::int64_t> sumTree_;
    std::size_t size_ = 0;
    std::int64_t total_ = 0;
};

}  // namespace textlayout

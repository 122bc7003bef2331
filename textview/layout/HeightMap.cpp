/*
 * Keeps one line height per paragraph in a list of blocks, each with its own sum, and finds the
 * block for a paragraph or a height by descending Fenwick trees over those blocks. A lookup goes
 * through the trees to a block and then straight to, or by a short scan within, its heights.
 * Changing one height, or adding or removing a few inside one block, updates the trees in place.
 * Whatever adds, removes or moves blocks must rebuild the trees before the next lookup, as tree
 * nodes are tied to block positions. The block sums, size_ and total_ have to change together with
 * the heights.
 */
#include "textview/layout/HeightMap.h"

#include <algorithm>
#include <cassert>
#include <numeric>

namespace textlayout {

namespace {

// Blocks are split above kMaxBlock and merged below kMinBlock, so a scan of
// one block stays short and the trees over the blocks stay small.
constexpr std::size_t kBlock = 1024;
// The limits lie far apart so that a block just split is not near merging: 2049 paragraphs split
// into 1024 and 1025, both well above the lower limit of 128.
constexpr std::size_t kMaxBlock = 2 * kBlock;
constexpr std::size_t kMinBlock = kBlock / 8;

// The largest power of two not above n, the first step of a descent through a tree of n nodes: 8
// for n = 13. It gives 1 for n = 0, so callers deal with an empty map first.
std::size_t HighestBit(std::size_t n) {
    std::size_t bit = 1;
    while (bit * 2 <= n) bit *= 2;
    return bit;
}

}  // namespace

// 2500 paragraphs make blocks of 1024, 1024 and 452. A count of 0 leaves no blocks, which the
// lookups and insert test for.
void HeightMap::assign(std::size_t count, const Fill& fill) {
    blocks_.clear();
    blocks_.reserve((count + kBlock - 1) / kBlock);
    size_ = count;
    total_ = 0;
    for (std::size_t start = 0; start < count; start += kBlock) {
        Block block;
        const std::size_t n = std::min(kBlock, count - start);
        block.heights.resize(n);
        block.exact.assign(n, 0);
        fill(start, n, block.heights.data());
        block.sum = std::accumulate(block.heights.begin(), block.heights.end(), std::int64_t{0});
        total_ += block.sum;
        blocks_.push_back(std::move(block));
    }
    rebuildTrees();
}

// One walk through `kept` serves all blocks, which is why it must be in increasing order. A kept
// height comes out marked exact, even if it was an estimate before.
void HeightMap::reestimate(const Fill& fill, const std::vector<std::size_t>& kept) {
    std::size_t first = 0;
    auto keep = kept.begin();
    total_ = 0;
    std::vector<std::int32_t> saved;
    for (Block& block : blocks_) {
        const std::size_t n = block.heights.size();
        // The kept ones in this block, put back after the block is filled.
        const auto from = keep;
        while (keep != kept.end() && *keep < first + n) ++keep;
        // fill writes over the whole block, so the kept heights are set aside first; `first` turns
        // a paragraph's index into its place in the block.
        saved.clear();
        for (auto it = from; it != keep; ++it) saved.push_back(block.heights[*it - first]);
        fill(first, n, block.heights.data());
        std::fill(block.exact.begin(), block.exact.end(), std::uint8_t{0});
        std::size_t s = 0;
        for (auto it = from; it != keep; ++it, ++s) {
            block.heights[*it - first] = saved[s];
            block.exact[*it - first] = 1;
        }
        block.sum = std::accumulate(block.heights.begin(), block.heights.end(), std::int64_t{0});
        total_ += block.sum;
        first += n;
    }
    rebuildTrees();
}

// The heights stay as they are, so the sums and the trees remain valid.
void HeightMap::forgetExact() {
    for (Block& block : blocks_) std::fill(block.exact.begin(), block.exact.end(), std::uint8_t{0});
}

// Takes time linear in the blocks: when node i is reached, its children have already added their
// totals to it, and it passes its own on to its parent. i & (~i + 1) is the lowest set bit, so
// node 6 passes its total to node 8.
void HeightMap::rebuildTrees() {
    const std::size_t n = blocks_.size();
    countTree_.assign(n + 1, 0);
    sumTree_.assign(n + 1, 0);
    for (std::size_t i = 1; i <= n; ++i) {
        countTree_[i] += static_cast<std::int64_t>(blocks_[i - 1].heights.size());
        sumTree_[i] += blocks_[i - 1].sum;
        const std::size_t parent = i + (i & (~i + 1));
        if (parent <= n) {
            countTree_[parent] += countTree_[i];
            sumTree_[parent] += sumTree_[i];
        }
    }
}

// Visits the nodes that cover the block: with 8 blocks, block 2 is node 3, then come 4 and 8. The
// number of blocks must be unchanged since the last rebuild.
void HeightMap::addToTrees(std::size_t block, std::int64_t count, std::int64_t sum) {
    for (std::size_t i = block + 1; i < countTree_.size(); i += i & (~i + 1)) {
        countTree_[i] += count;
        sumTree_[i] += sum;
    }
}

// Skips whole blocks while their paragraphs fit in what is left of the index. With blocks of 1024,
// 1024 and 500, index 1500 passes over one block and gives block 1, offset 476. An index on a
// boundary gives the start of the later block.
HeightMap::Where HeightMap::locate(std::size_t index) const {
    assert(index <= size_);
    const std::size_t n = blocks_.size();
    if (n == 0) return {0, 0};
    std::size_t pos = 0;
    auto rest = static_cast<std::int64_t>(index);
    for (std::size_t step = HighestBit(n); step > 0; step /= 2) {
        if (pos + step <= n && countTree_[pos + step] <= rest) {
            pos += step;
            rest -= countTree_[pos];
        }
    }
    // index == size_ is the place for appending: one past the last height of the last block, not
    // an offset to read from.
    if (pos == n) return {n - 1, blocks_[n - 1].heights.size()};
    return {pos, static_cast<std::size_t>(rest)};
}

// Needs index < size(), as locate also accepts the end, where there is no height.
std::int32_t HeightMap::height(std::size_t index) const {
    const Where w = locate(index);
    return blocks_[w.block].heights[w.offset];
}

bool HeightMap::exact(std::size_t index) const {
    const Where w = locate(index);
    return blocks_[w.block].exact[w.offset] != 0;
}

void HeightMap::set(std::size_t index, std::int32_t height, bool exact) {
    const Where w = locate(index);
    Block& block = blocks_[w.block];
    // Widened before subtracting, so that the difference of two 32-bit heights can't overflow.
    const std::int64_t delta = std::int64_t{height} - block.heights[w.offset];
    block.heights[w.offset] = height;
    block.exact[w.offset] = exact ? 1 : 0;
    // The exact flag is already stored by now, since a measured height may equal its estimate.
    if (delta == 0) return;
    block.sum += delta;
    total_ += delta;
    addToTrees(w.block, 0, delta);
}

std::int64_t HeightMap::prefix(std::size_t index) const {
    if (index == 0 || blocks_.empty()) return 0;
    if (index >= size_) return total_;
    const Where w = locate(index);
    std::int64_t sum = 0;
    // Node numbers start at 1, so starting at node w.block leaves out the block itself: for block
    // 6, nodes 6 and 4 cover blocks 4 to 5 and 0 to 3.
    for (std::size_t i = w.block; i > 0; i -= i & (~i + 1)) sum += sumTree_[i];
    const std::vector<std::int32_t>& heights = blocks_[w.block].heights;
    return std::accumulate(heights.begin(), heights.begin() + static_cast<std::ptrdiff_t>(w.offset),
                           sum);
}

// The descent relies on heights not being negative, so that the sums never fall from one block to
// the next.
std::size_t HeightMap::find(std::int64_t y) const {
    if (size_ == 0 || y <= 0) return 0;
    if (y >= total_) return size_ - 1;
    const std::size_t n = blocks_.size();
    std::size_t pos = 0;
    std::int64_t before = 0;
    std::int64_t rest = y;
    for (std::size_t step = HighestBit(n); step > 0; step /= 2) {
        // With <=, a height right at the end of a block belongs to the next one.
        if (pos + step <= n && sumTree_[pos + step] <= rest) {
            pos += step;
            rest -= sumTree_[pos];
            before += countTree_[pos];
        }
    }
    if (pos >= n) return size_ - 1;
    const std::vector<std::int32_t>& heights = blocks_[pos].heights;
    std::size_t i = 0;
    // For heights 1, 3, 2 and rest 3, the first is passed, leaving 2, which is inside the second.
    // Paragraphs of height 0 are passed over.
    while (i + 1 < heights.size() && rest >= heights[i]) {
        rest -= heights[i];
        ++i;
    }
    return static_cast<std::size_t>(before) + i;
}

void HeightMap::insert(std::size_t index, std::size_t count, const Fill& fill) {
    if (count == 0) return;
    if (blocks_.empty()) {
        // assign counts from 0, so the index is added to ask fill for the same paragraphs as the
        // other paths do.
        assign(count, [&fill, index](std::size_t first, std::size_t n, std::int32_t* out) {
            fill(index + first, n, out);
        });
        return;
    }
    const Where w = locate(index);
    if (count <= kMaxBlock) {
        Block& block = blocks_[w.block];
        std::vector<std::int32_t> added(count);
        fill(index, count, added.data());
        const std::int64_t sum = std::accumulate(added.begin(), added.end(), std::int64_t{0});
        const auto at = static_cast<std::ptrdiff_t>(w.offset);
        block.heights.insert(block.heights.begin() + at, added.begin(), added.end());
        block.exact.insert(block.exact.begin() + at, count, 0);
        block.sum += sum;
        total_ += sum;
        size_ += count;
        // A split moves the blocks after it to new positions, which calls for a rebuild; otherwise
        // one block's totals change and a point update will do.
        if (block.heights.size() > kMaxBlock) {
            splitIfLarge(w.block);
            rebuildTrees();
        } else {
            addToTrees(w.block, static_cast<std::int64_t>(count), sum);
        }
        return;
    }
    // Many paragraphs at once (a big paste): cut the block in two and put
    // fresh blocks between the halves.
    Block& block = blocks_[w.block];
    Block tail;
    const auto at = static_cast<std::ptrdiff_t>(w.offset);
    tail.heights.assign(block.heights.begin() + at, block.heights.end());
    tail.exact.assign(block.exact.begin() + at, block.exact.end());
    block.heights.resize(w.offset);
    block.exact.resize(w.offset);
    tail.sum = std::accumulate(tail.heights.begin(), tail.heights.end(), std::int64_t{0});
    // total_ stays, because the tail's heights are only moved to another block.
    block.sum -= tail.sum;
    std::vector<Block> fresh;
    fresh.reserve(count / kBlock + 2);
    for (std::size_t start = 0; start < count; start += kBlock) {
        Block b;
        const std::size_t n = std::min(kBlock, count - start);
        b.heights.resize(n);
        b.exact.assign(n, 0);
        fill(index + start, n, b.heights.data());
        b.sum = std::accumulate(b.heights.begin(), b.heights.end(), std::int64_t{0});
        total_ += b.sum;
        fresh.push_back(std::move(b));
    }
    // Inserting at the end of a block leaves no tail, and an empty block is not put in.
    if (!tail.heights.empty()) fresh.push_back(std::move(tail));
    const auto where = blocks_.begin() + static_cast<std::ptrdiff_t>(w.block) + 1;
    blocks_.insert(where, std::make_move_iterator(fresh.begin()),
                   std::make_move_iterator(fresh.end()));
    // Inserting at offset 0 leaves the front half empty. It is looked up again by index, since the
    // insertion may have moved the blocks in memory.
    if (blocks_[w.block].heights.empty()) {
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(w.block));
    }
    size_ += count;
    rebuildTrees();
}

void HeightMap::erase(std::size_t index, std::size_t count) {
    // Cuts the range to what exists: with 10 paragraphs, erasing 5 from index 8 erases 2, and from
    // index 12 none.
    count = std::min(count, size_ - std::min(index, size_));
    if (count == 0) return;
    const Where a = locate(index);
    // Both ends are found before anything is removed, while the trees still match the blocks.
    const Where b = locate(index + count);
    // Takes the removed heights off the block's sum and total_, but leaves size_ and the trees to
    // the code around it.
    const auto trim = [this](Block& block, std::size_t from, std::size_t to) {
        const auto first = block.heights.begin() + static_cast<std::ptrdiff_t>(from);
        const auto last = block.heights.begin() + static_cast<std::ptrdiff_t>(to);
        const std::int64_t removed = std::accumulate(first, last, std::int64_t{0});
        block.heights.erase(first, last);
        block.exact.erase(block.exact.begin() + static_cast<std::ptrdiff_t>(from),
                          block.exact.begin() + static_cast<std::ptrdiff_t>(to));
        block.sum -= removed;
        total_ -= removed;
        return removed;
    };
    size_ -= count;
    if (a.block == b.block) {
        const std::int64_t removed = trim(blocks_[a.block], a.offset, b.offset);
        if (blocks_[a.block].heights.size() >= kMinBlock) {
            addToTrees(a.block, -static_cast<std::int64_t>(count), -removed);
            return;
        }
        mergeIfSmall(a.block);
        rebuildTrees();
        return;
    }
    // The end of block a, whole blocks between, the start of block b.
    trim(blocks_[b.block], 0, b.offset);
    // These blocks are dropped whole, so their stored sums are enough and their heights need no
    // scan.
    for (std::size_t i = a.block + 1; i < b.block; ++i) total_ -= blocks_[i].sum;
    trim(blocks_[a.block], a.offset, blocks_[a.block].heights.size());
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(a.block) + 1,
                  blocks_.begin() + static_cast<std::ptrdiff_t>(b.block));
    // Block b now follows block a.
    if (a.block + 1 < blocks_.size()) mergeIfSmall(a.block + 1);
    // The later block goes first: merging it leaves block a at its index, while merging block a
    // first could move the later one.
    if (a.block < blocks_.size()) mergeIfSmall(a.block);
    rebuildTrees();
}

// Cuts off 1024 paragraphs at a time and goes on with the tail: 4096 become 1024, 1024 and 2048.
// The trees are left stale for the caller to rebuild.
void HeightMap::splitIfLarge(std::size_t index) {
    while (blocks_[index].heights.size() > kMaxBlock) {
        Block& block = blocks_[index];
        Block tail;
        const auto at = static_cast<std::ptrdiff_t>(kBlock);
        tail.heights.assign(block.heights.begin() + at, block.heights.end());
        tail.exact.assign(block.exact.begin() + at, block.exact.end());
        block.heights.resize(kBlock);
        block.exact.resize(kBlock);
        tail.sum = std::accumulate(tail.heights.begin(), tail.heights.end(), std::int64_t{0});
        block.sum -= tail.sum;
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(tail));
        ++index;
    }
}

// Removes an empty block even when it is the last one left, so a map with everything erased has no
// blocks. A lone block that is small but not empty stays. The caller rebuilds the trees.
void HeightMap::mergeIfSmall(std::size_t index) {
    if (index >= blocks_.size()) return;
    if (blocks_[index].heights.empty()) {
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(index));
        return;
    }
    if (blocks_[index].heights.size() >= kMinBlock || blocks_.size() == 1) return;
    // Into the block before it when there is one, else the one after.
    const std::size_t into = index > 0 ? index - 1 : index;
    Block& left = blocks_[into];
    Block& right = blocks_[into + 1];
    left.heights.insert(left.heights.end(), right.heights.begin(), right.heights.end());
    left.exact.insert(left.exact.end(), right.exact.begin(), right.exact.end());
    left.sum += right.sum;
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(into) + 1);
    // The neighbour may have been nearly full: 100 paragraphs joined to 2000 exceed the limit and
    // are split into 1024 and 1076.
    splitIfLarge(into);
}

}  // namespace textlayout

#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

// The text model's units: a gap buffer inside one string that snapshots and
// the history may share. Only the text model uses it.
namespace textmodel::detail {

using Units = std::u16string;

class UnitStore {
public:
    UnitStore() : data_(std::make_shared<Units>()) {}

    std::size_t size() const noexcept { return data_->size() - gapLength_; }

    char16_t at(std::size_t i) const noexcept {
        return (*data_)[i < gapStart_ ? i : i + gapLength_];
    }

    void CopyOut(std::size_t position, std::size_t count, char16_t* out) const noexcept {
        const char16_t* units = data_->data();
        const std::size_t before = position < gapStart_ ? std::min(count, gapStart_ - position) : 0;
        if (before > 0) std::memcpy(out, units + position, before * sizeof(char16_t));
        if (count > before) {
            std::memcpy(out + before, units + position + before + gapLength_,
                        (count - before) * sizeof(char16_t));
        }
    }

    // The same, appended to `out`, which needs no zeroed room first.
    void AppendOut(std::size_t position, std::size_t count, Units& out) const {
        const std::u16string_view units(*data_);
        const std::size_t before = position < gapStart_ ? std::min(count, gapStart_ - position) : 0;
        out.append(units.substr(position, before));
        if (count > before)
            out.append(units.substr(position + before + gapLength_, count - before));
    }

    bool Equals(std::u16string_view text) const noexcept {
        if (text.size() != size()) return false;
        const std::u16string_view units(*data_);
        const std::size_t head = std::min(gapStart_, text.size());
        return units.substr(0, head) == text.substr(0, head) &&
               units.substr(head + gapLength_) == text.substr(head);
    }

    // The whole text, contiguous; closes the gap, which a later edit opens
    // again where it is needed.
    std::u16string_view View() const {
        Close();
        return *data_;
    }
    std::shared_ptr<const Units> Share() const {
        Close();
        return data_;
    }
    const Units* Identity() const noexcept { return data_.get(); }

    // The whole text, contiguous and writable in place, when the buffer was
    // made here and nobody else holds it; otherwise nullptr.
    char16_t* Exclusive() {
        if (!mine_ || data_.use_count() > 1) return nullptr;
        Close();
        return data_->data();
    }

    // Puts `text` in place of [position, position + count); the units taken
    // out go to `removed` when asked for.
    void Replace(std::size_t position, std::size_t count, std::u16string_view text,
                 Units* removed) {
        if (removed != nullptr) {
            removed->clear();
            removed->reserve(count);
            AppendOut(position, count, *removed);
        }
        if (!mine_ || data_.use_count() > 1) {
            Remake(position, count, text);
            return;
        }
        OpenGapAt(position, text.size() > count ? text.size() - count : 0);
        gapLength_ += count;
        if (!text.empty()) {
            std::memcpy(data_->data() + gapStart_, text.data(), text.size() * sizeof(char16_t));
        }
        gapStart_ += text.size();
        gapLength_ -= text.size();
    }

    // The whole text becomes `text` and the old buffer is handed back: both
    // by pointer, so nothing is copied.
    std::shared_ptr<const Units> Exchange(std::shared_ptr<const Units> text, bool mine,
                                          bool* oldMine) {
        Close();
        *oldMine = mine_;
        std::shared_ptr<const Units> old = std::move(data_);
        // Written through only while mine_ says it was made here; a buffer
        // from outside may be a const object, and is copied first.
        data_ = std::const_pointer_cast<Units>(std::move(text));
        mine_ = mine;
        gapStart_ = 0;
        return old;
    }

private:
    // Room to grow into: enough that typing rarely moves the tail, little
    // enough that opening it again after Text() stays cheap.
    std::size_t Slack() const noexcept {
        return std::clamp<std::size_t>(size() / 64, 1024, std::size_t{1} << 16);
    }

    void Close() const {
        if (gapLength_ == 0) return;
        char16_t* units = data_->data();
        const std::size_t tail = data_->size() - gapStart_ - gapLength_;
        std::memmove(units + gapStart_, units + gapStart_ + gapLength_, tail * sizeof(char16_t));
        data_->resize(data_->size() - gapLength_);
        gapLength_ = 0;
    }

    // Moves the gap to `position` with at least `room` units in it, first
    // copying the buffer when someone else holds it.
    void OpenGapAt(std::size_t position, std::size_t room) {
        if (!mine_ || data_.use_count() > 1) {
            Regap(position, room + Slack());
            return;
        }
        char16_t* units = data_->data();
        if (gapLength_ == 0) {
            gapStart_ = position;
        } else if (position < gapStart_) {
            std::memmove(units + position + gapLength_, units + position,
                         (gapStart_ - position) * sizeof(char16_t));
            gapStart_ = position;
        } else if (position > gapStart_) {
            std::memmove(units + gapStart_, units + gapStart_ + gapLength_,
                         (position - gapStart_) * sizeof(char16_t));
            gapStart_ = position;
        }
        if (gapLength_ >= room) return;
        const std::size_t grow = room - gapLength_ + Slack();
        if (data_->capacity() - data_->size() < grow) {
            // A new buffer anyway: copy each part once to its place.
            Regap(position, gapLength_ + grow);
            return;
        }
        const std::size_t tail = data_->size() - gapStart_ - gapLength_;
        data_->resize(data_->size() + grow);
        units = data_->data();
        std::memmove(units + gapStart_ + gapLength_ + grow, units + gapStart_ + gapLength_,
                     tail * sizeof(char16_t));
        gapLength_ += grow;
    }

    // A buffer of our own, made when the present one is shared: the units
    // taken out are not copied into it (a paste over a big selection would
    // copy them all only to drop them), and the gap stands after the text
    // put in, where typing goes on.
    void Remake(std::size_t position, std::size_t count, std::u16string_view text) {
        const std::size_t n = size();
        const std::size_t gap = Slack();
        auto fresh = std::make_shared<Units>();
        fresh->reserve(n - count + text.size() + gap);
        AppendOut(0, position, *fresh);
        fresh->append(text);
        fresh->append(gap, u'\0');
        AppendOut(position + count, n - position - count, *fresh);
        data_ = std::move(fresh);
        mine_ = true;
        gapStart_ = position + text.size();
        gapLength_ = gap;
    }

    // A buffer of our own with a gap of `gap` units at `position`.
    void Regap(std::size_t position, std::size_t gap) {
        const std::size_t n = size();
        auto fresh = std::make_shared<Units>();
        fresh->reserve(n + gap);
        const std::u16string_view units(*data_);
        if (position <= gapStart_) {
            fresh->append(units.substr(0, position));
            fresh->append(gap, u'\0');
            fresh->append(units.substr(position, gapStart_ - position));
            fresh->append(units.substr(gapStart_ + gapLength_));
        } else {
            fresh->append(units.substr(0, gapStart_));
            fresh->append(units.substr(gapStart_ + gapLength_, position - gapStart_));
            fresh->append(gap, u'\0');
            fresh->append(units.substr(position + gapLength_));
        }
        data_ = std::move(fresh);
        mine_ = true;
        gapStart_ = position;
        gapLength_ = gap;
    }

    // The gap is part of the buffer's units, [gapStart_, gapStart_ +
    // gapLength_); only a buffer held here alone ever has one, so closing it
    // from a const reader changes nothing anyone else sees.
    std::shared_ptr<Units> data_;
    bool mine_ = true;
    mutable std::size_t gapStart_ = 0;
    mutable std::size_t gapLength_ = 0;
};

}  // namespace textmodel::detail

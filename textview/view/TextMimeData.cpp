/*
 * Offers one stretch of text as plain text and builds its string on the first request; later
 * requests return that string.
 */
#include "textview/view/TextMimeData.h"

#include "textview/view/LfText.h"

#include <algorithm>
#include <utility>

namespace textview {

namespace {

const QString& PlainText() {
    static const QString type = QStringLiteral("text/plain");
    return type;
}

}  // namespace

TextMimeData::TextMimeData(std::shared_ptr<const textmodel::Units> text, std::size_t start,
                           std::size_t count)
    : text_(std::move(text)), start_(start), count_(count) {
    // A null text counts as empty. The start is bounded first, so the subtraction cannot wrap:
    // with size 5, a start of 7 and a count of 3 become 5 and 0.
    const std::size_t size = text_ ? text_->size() : 0;
    start_ = std::min(start_, size);
    count_ = std::min(count_, size - start_);
}

TextMimeData::~TextMimeData() = default;

QStringList TextMimeData::formats() const { return {PlainText()}; }

bool TextMimeData::hasFormat(const QString& mimeType) const { return mimeType == PlainText(); }

QVariant TextMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (mimeType != PlainText()) return QMimeData::retrieveData(mimeType, type);
    // A flag is needed because an empty stretch gives an empty string too.
    if (!made_) {
        if (text_) string_ = WithLfLineBreaks(std::u16string_view(*text_).substr(start_, count_));
        made_ = true;
        // The units are in the string now; a snapshot need not outlive this.
        text_.reset();
    }
    return string_;
}

}  // namespace textview

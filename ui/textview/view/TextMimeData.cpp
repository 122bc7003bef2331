#include "TextMimeData.h"

#include <algorithm>
#include <utility>

namespace {

const QString& PlainText() {
    static const QString type = QStringLiteral("text/plain");
    return type;
}

// The text box holds every line break as CR LF, the convention the text was
// designed around; other programs here expect LF alone (Qt on Windows turns
// LF back into CR LF on the clipboard by itself). A CR cut off from its LF
// at the end of a range is a line break too.
QString WithPlatformLineBreaks(const char16_t* units, std::size_t count) {
    std::size_t pairs = 0;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        pairs += static_cast<std::size_t>(units[i] == u'\r' && units[i + 1] == u'\n');
    }
    if (pairs == 0 && (count == 0 || units[count - 1] != u'\r')) {
        return QString(reinterpret_cast<const QChar*>(units), static_cast<qsizetype>(count));
    }
    QString out(static_cast<qsizetype>(count - pairs), Qt::Uninitialized);
    auto* dst = reinterpret_cast<char16_t*>(out.data());
    for (std::size_t i = 0; i < count; ++i) {
        const char16_t unit = units[i];
        if (unit != u'\r') {
            *dst++ = unit;
        } else if (i + 1 == count || units[i + 1] != u'\n') {
            *dst++ = u'\n';
        }
    }
    return out;
}

}  // namespace

TextMimeData::TextMimeData(std::shared_ptr<const textmodel::Units> text, std::size_t start,
                           std::size_t count)
    : text_(std::move(text)), start_(start), count_(count) {
    const std::size_t size = text_ ? text_->size() : 0;
    start_ = std::min(start_, size);
    count_ = std::min(count_, size - start_);
}

TextMimeData::~TextMimeData() = default;

QStringList TextMimeData::formats() const { return {PlainText()}; }

bool TextMimeData::hasFormat(const QString& mimeType) const { return mimeType == PlainText(); }

QVariant TextMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (mimeType != PlainText()) return QMimeData::retrieveData(mimeType, type);
    if (!made_) {
        if (text_) string_ = WithPlatformLineBreaks(text_->data() + start_, count_);
        made_ = true;
        // The units are in the string now; a snapshot need not outlive this.
        text_.reset();
    }
    return string_;
}

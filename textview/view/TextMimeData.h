#pragma once

#include <QMimeData>
#include <QString>

#include <cstddef>
#include <memory>

#include "textmodel/TextModel.h"

namespace textview {

// Clipboard and drag data for a stretch of the text box's text. It holds the
// units it was given (a snapshot of a big text costs nothing to take) and
// makes the QString only when someone asks for the text, once, with its
// line breaks as the platform writes them (LF).
class TextMimeData : public QMimeData {
    Q_OBJECT
public:
    TextMimeData(std::shared_ptr<const textmodel::Units> text, std::size_t start,
                 std::size_t count);
    ~TextMimeData() override;
    TextMimeData(const TextMimeData&) = delete;
    TextMimeData& operator=(const TextMimeData&) = delete;

    [[nodiscard]] QStringList formats() const override;
    [[nodiscard]] bool hasFormat(const QString& mimeType) const override;

    // Whether the text was asked for yet.
    [[nodiscard]] bool made() const { return made_; }
    [[nodiscard]] std::size_t size() const { return count_; }

protected:
    [[nodiscard]] QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    mutable std::shared_ptr<const textmodel::Units> text_;
    std::size_t start_;
    std::size_t count_;
    mutable QString string_;
    mutable bool made_ = false;
};

}  // namespace textview

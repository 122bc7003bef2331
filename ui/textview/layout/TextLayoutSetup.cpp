#include "TextLayoutSetup.h"

#include <QTextOption>

namespace {

constexpr char16_t kLineSeparator = 0x2028;
constexpr char16_t kParagraphSeparator = 0x2029;

}  // namespace

void ShowParagraphSeparators(char16_t* units, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (units[i] == kParagraphSeparator) units[i] = kLineSeparator;
    }
}

void ShowParagraphSeparators(QString& text) {
    text.replace(QChar(kParagraphSeparator), QChar(kLineSeparator));
}

void LayOutText(QTextLayout& layout, const LayoutStyle& style, Qt::LayoutDirection direction,
                const std::function<void(const QTextLine&)>& eachLine) {
    layout.setFont(style.font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(style.tabStop);
    option.setTextDirection(direction);
    // QTextLayout does not mirror the alignment itself.
    option.setAlignment(direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    for (int i = 0;; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(style.width);
        line.setPosition(QPointF(0, i * style.lineHeight + style.ascent - line.ascent()));
        if (eachLine) eachLine(line);
    }
    layout.endLayout();
}

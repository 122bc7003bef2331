#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <random>

#include "textview/view/TextView.h"

using textview::TextView;

using namespace Qt::StringLiterals;

// The text box beside a stock QPlainTextEdit of the same font and size: the
// same seeded random texts and keys go to both, and after every key their
// texts, carets and selections must agree, but for the differences listed in
// kDeliberate. A difference is shrunk to a short case and printed with its
// seed, as a ZUDEZAREVOD_DIFFERENTIAL_REPLAY value that runs that case
// alone. ZUDEZAREVOD_DIFFERENTIAL_SEEDS (comma-separated) picks other seeds,
// ZUDEZAREVOD_DIFFERENTIAL_CASES the cases per seed.
namespace {

// Positions are the stock box's: a line break is one unit there (U+2029 in
// its document) and two in the view (CR LF).
struct Case {
    QString text;  // line breaks as LF
    int anchor = 0;
    int position = 0;
    QStringList keys;
};

struct State {
    QString text;
    int anchor = 0;
    int position = 0;
    friend bool operator==(const State&, const State&) = default;
};

// A key as Qt writes it ("Ctrl+Shift+Left"), or ':' and a character typed.
void Press(QWidget* widget, const QString& key) {
    if (key.startsWith(u':')) {
        const QString text = key.mid(1);
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, text, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, text, Qt::NoModifier);
        return;
    }
    const QKeyCombination chord = QKeySequence(key, QKeySequence::PortableText)[0];
    QTest::keyClick(widget, chord.key(), chord.keyboardModifiers());
}

int ToStock(const QString& viewText, std::size_t pos) {
    int breaks = 0;
    for (qsizetype i = 0; i + 1 < static_cast<qsizetype>(pos); ++i) {
        if (viewText[i] == u'\r' && viewText[i + 1] == u'\n') ++breaks;
    }
    return static_cast<int>(pos) - breaks;
}

std::size_t ToView(const QString& text, int pos) {
    return static_cast<std::size_t>(pos + text.left(pos).count(u'\n'));
}

// The two boxes, shown side by side; each case starts from a text set anew.
class Boxes {
public:
    Boxes() {
        QFont font;
        font.setPixelSize(18);
        for (QAbstractScrollArea* box : {static_cast<QAbstractScrollArea*>(view.get()),
                                         static_cast<QAbstractScrollArea*>(stock.get())}) {
            box->setFont(font);
            // The same width for the text whatever the text's height.
            box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            box->resize(260, 220);
            box->show();
        }
        stock->move(300, 0);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QVERIFY(QTest::qWaitForWindowExposed(stock.get()));
        QCOMPARE(view->viewport()->width(), stock->viewport()->width());
    }

    void start(const Case& c) {
        // Ctrl+V pastes what the case itself copied, or a word of its own:
        // under Wine the stock box's paste of an empty clipboard crashes.
        QGuiApplication::clipboard()->setText(u"pasted"_s);
        QString viewText = c.text;
        viewText.replace(u'\n', u"\r\n"_s);
        view->setText(viewText);
        view->clearHistory();
        stock->setPlainText(c.text);
        select({c.text, c.anchor, c.position});
        view->verticalScrollBar()->setValue(0);
        stock->verticalScrollBar()->setValue(0);
    }

    // Both boxes at one selection, the x Up and Down aim at set from it.
    void select(const State& state) {
        view->setSelection(ToView(state.text, state.anchor), ToView(state.text, state.position));
        QTextCursor cursor(stock->document());
        cursor.setPosition(state.anchor);
        cursor.setPosition(state.position, QTextCursor::KeepAnchor);
        stock->setTextCursor(cursor);
    }

    void press(const QString& key) {
        Press(view.get(), key);
        Press(stock.get(), key);
    }

    [[nodiscard]] State viewState() const {
        const QString text = view->text();
        QString lf = text;
        lf.replace(u"\r\n"_s, u"\n"_s);
        return {lf, ToStock(text, view->anchorPosition()), ToStock(text, view->cursorPosition())};
    }
    [[nodiscard]] State stockState() const {
        QString text = stock->document()->toRawText();
        text.replace(QChar::ParagraphSeparator, u'\n');
        const QTextCursor cursor = stock->textCursor();
        return {text, cursor.anchor(), cursor.position()};
    }

    // The visual lines of the stock box, as the offsets their starts have.
    [[nodiscard]] QList<int> stockLineStarts() const {
        QList<int> starts;
        for (QTextBlock block = stock->document()->begin(); block.isValid(); block = block.next()) {
            // LaidOutLine out on demand, as a move through the block would.
            stock->document()->documentLayout()->blockBoundingRect(block);
            const QTextLayout* layout = block.layout();
            for (int i = 0; i < layout->lineCount(); ++i) {
                starts << block.position() + layout->lineAt(i).textStart();
            }
        }
        return starts;
    }
    // The view's: where the caret's line goes down a line.
    [[nodiscard]] QList<int> viewLineStarts() const {
        QList<int> starts{0};
        const QString text = view->text();
        int top = view->characterRect(0).top();
        for (qsizetype pos = 1; pos <= text.size(); ++pos) {
            if (text[pos - 1] == u'\r') continue;
            const int y = view->characterRect(static_cast<std::size_t>(pos)).top();
            if (y != top) starts << ToStock(text, static_cast<std::size_t>(pos));
            top = y;
        }
        return starts;
    }

    // Whether the stock box's place ends the visual line holding the
    // view's, a line that wrapped: where the next line starts.
    [[nodiscard]] bool stockEndsLineOf(int pos, int other) const {
        const QTextBlock block = stock->document()->findBlock(pos);
        stock->document()->documentLayout()->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        const QTextLine line = layout->lineForTextPosition(pos - block.position());
        return line.lineNumber() + 1 < layout->lineCount() &&
               other == block.position() + line.textStart() + line.textLength();
    }

    // Whether a tab stands on a visual line after the first of its
    // paragraph.
    [[nodiscard]] bool tabOnWrappedLine() const {
        QTextDocument* document = stock->document();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            document->documentLayout()->blockBoundingRect(block);
            const QString text = block.text();
            for (qsizetype i = text.indexOf(u'\t'); i >= 0; i = text.indexOf(u'\t', i + 1)) {
                if (block.layout()->lineForTextPosition(static_cast<int>(i)).lineNumber() > 0) {
                    return true;
                }
            }
        }
        return false;
    }

    std::unique_ptr<TextView> view = std::make_unique<TextView>();
    std::unique_ptr<QPlainTextEdit> stock = std::make_unique<QPlainTextEdit>();
};

// One key of a case, as both boxes took it.
struct Step {
    const Boxes& boxes;
    const Case& c;
    const QString& key;
    State before;  // as both had it
    State view;
    State stock;
    // The paragraphs the caret was in since the x that Up and Down aim at
    // was last set, there included, and the one it is in now in either box.
    bool throughRightToLeft = false;
};

bool IsVerticalMove(const QString& key) {
    return key == u"Up"_s || key == u"Down"_s || key == u"Shift+Up"_s || key == u"Shift+Down"_s;
}

bool IsClipboard(const QString& key) {
    return key == u"Ctrl+X"_s || key == u"Ctrl+C"_s || key == u"Ctrl+V"_s;
}

// Whether the paragraph holding a place goes right to left: its first
// strong character does (the texts here have Hebrew and Latin letters).
bool RightToLeft(const QString& text, int pos) {
    const qsizetype start = pos > 0 ? text.lastIndexOf(u'\n', pos - 1) + 1 : 0;
    for (qsizetype i = start; i < text.size() && text[i] != u'\n'; ++i) {
        switch (text[i].direction()) {
            case QChar::DirR:
            case QChar::DirAL:
                return true;
            case QChar::DirL:
                return false;
            default:
                break;
        }
    }
    return false;
}

// Where the two boxes differ on purpose, each with its reason: the one place
// that says so. Past one of these, both boxes go on from the stock box's
// selection.
struct Deliberate {
    const char* name;
    const char* why;
    std::function<bool(const Step&)> covers;
};

const Deliberate kDeliberate[] = {
    {"x over a right-to-left paragraph",
     "the view aligns a right-to-left paragraph right, where the stock box leaves it at the "
     "left edge: a place there has another x, so Up and Down aim elsewhere from it or into it",
     [](const Step& step) {
         return IsVerticalMove(step.key) &&
                (step.throughRightToLeft || RightToLeft(step.view.text, step.view.position) ||
                 RightToLeft(step.stock.text, step.stock.position));
     }},
    {"a wrapped line's end",
     "Qt gives a wrapped line's end, where the next line starts, for an x over the right half "
     "of the line's last character (a tab, or a letter where a word was broken), and the stock "
     "box's caret then shows on the line below; the view stays on the line it moved to, before "
     "that character",
     [](const Step& step) {
         return IsVerticalMove(step.key) && step.view.text == step.stock.text &&
                step.view.position < step.stock.position &&
                step.boxes.stockEndsLineOf(step.view.position, step.stock.position);
     }},
    {"a tab on a wrapped line (a fault of the view)",
     "the view's layouts keep their shaping (QTextLayout's cache, which spares a reshape at "
     "every paint and hit test), and Qt 6.4 then keeps the width a tab on a line after a "
     "paragraph's first had while the line breaks were found: such a tab is narrower than in "
     "the stock box, and Up and Down aim at other places across it",
     [](const Step& step) { return IsVerticalMove(step.key) && step.boxes.tabOnWrappedLine(); }},
};

struct Outcome {
    int step = -1;  // the key after which the boxes first differed; -1: none
    State view;
    State stock;
    QString what;
    int keys = 0;  // keys compared
    // Deliberate differences met on the way, by name.
    QMap<QString, int> deliberate;
    [[nodiscard]] bool differs() const { return step >= 0; }
};

// Runs a case to its end or to the first difference not on the list. After
// a deliberate difference both boxes go on from the stock box's selection.
Outcome Run(Boxes& boxes, const Case& c) {
    boxes.start(c);
    Outcome out;
    if (boxes.viewLineStarts() != boxes.stockLineStarts()) {
        out.step = 0;
        out.what = u"lines start at %1 in the view, at %2 in the stock box"_s.arg(
            QDebug::toString(boxes.viewLineStarts()), QDebug::toString(boxes.stockLineStarts()));
        return out;
    }
    State before = boxes.stockState();
    bool throughRightToLeft = false;
    for (qsizetype i = 0; i < c.keys.size(); ++i) {
        const QString& key = c.keys[i];
        throughRightToLeft = throughRightToLeft || RightToLeft(before.text, before.position);
        boxes.press(key);
        ++out.keys;
        const State view = boxes.viewState();
        const State stock = boxes.stockState();
        // Up and Down aim at the x of the place the last other key left;
        // only a cut, a copy or a paste that changes nothing keeps it.
        if (!IsVerticalMove(key) && (stock != before || !IsClipboard(key))) {
            throughRightToLeft = false;
        }
        if (view == stock) {
            before = stock;
            continue;
        }
        const Step step{boxes, c, key, before, view, stock, throughRightToLeft};
        const Deliberate* deliberate = nullptr;
        for (const Deliberate& d : kDeliberate) {
            if (d.covers(step)) {
                deliberate = &d;
                break;
            }
        }
        if (deliberate == nullptr) {
            out.step = static_cast<int>(i);
            out.view = view;
            out.stock = stock;
            return out;
        }
        ++out.deliberate[QString::fromLatin1(deliberate->name)];
        if (view.text != stock.text) return out;
        boxes.select(stock);
        before = stock;
        throughRightToLeft = false;
    }
    return out;
}

// Removes [from, from + count) of a case's text, its selection moving along.
Case WithoutText(const Case& c, int from, int count) {
    Case out = c;
    out.text.remove(from, count);
    const auto shift = [from, count](int pos) {
        return pos >= from + count ? pos - count : std::min(pos, from);
    };
    out.anchor = shift(c.anchor);
    out.position = shift(c.position);
    return out;
}

// A shorter case that still shows a difference not on the list.
Case Shrink(Boxes& boxes, Case c, int step) {
    c.keys = c.keys.mid(0, step + 1);
    int trials = 0;
    constexpr int kTrials = 400;
    const auto fails = [&](const Case& candidate) {
        ++trials;
        return Run(boxes, candidate).differs();
    };
    for (bool shorter = true; shorter && trials < kTrials;) {
        shorter = false;
        for (qsizetype i = 0; i < c.keys.size() && trials < kTrials;) {
            Case candidate = c;
            candidate.keys.removeAt(i);
            if (fails(candidate)) {
                c = candidate;
                shorter = true;
            } else {
                ++i;
            }
        }
        for (int count = static_cast<int>(c.text.size()); count > 0 && trials < kTrials;
             count /= 2) {
            for (int from = 0; from + count <= c.text.size() && trials < kTrials;) {
                const Case candidate = WithoutText(c, from, count);
                if (fails(candidate)) {
                    c = candidate;
                    shorter = true;
                } else {
                    from += count;
                }
            }
        }
    }
    return c;
}

// A text for C++ source, every unit outside ASCII escaped.
QString Escaped(const QString& text) {
    QString out;
    for (const QChar c : text) {
        if (c == u'\n') {
            out += u"\\n"_s;
        } else if (c == u'\t') {
            out += u"\\t"_s;
        } else if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
            out += u"\\u%1"_s.arg(c.unicode(), 4, 16, QChar(u'0'));
        } else {
            out += c;
        }
    }
    return out;
}

QString Marked(const State& state) {
    QString out = state.text;
    if (state.anchor == state.position) return Escaped(out.insert(state.position, u'|'));
    const int first = std::min(state.anchor, state.position);
    const int second = std::max(state.anchor, state.position);
    out.insert(second, state.position == second ? u'|' : u'^');
    out.insert(first, state.position == first ? u'|' : u'^');
    return Escaped(out);
}

QString Unescaped(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\' || i + 1 >= text.size()) {
            out += text[i];
        } else if (text[i + 1] == u'n') {
            out += u'\n';
            ++i;
        } else if (text[i + 1] == u't') {
            out += u'\t';
            ++i;
        } else if (text[i + 1] == u'u') {
            out += QChar(text.mid(i + 2, 4).toUShort(nullptr, 16));
            i += 5;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A case as ZUDEZAREVOD_DIFFERENTIAL_REPLAY takes it: the text escaped, the
// anchor, the position and the keys, separated by ';'.
QString Replay(const Case& c) {
    return u"%1;%2;%3;%4"_s.arg(Escaped(c.text), QString::number(c.anchor),
                                QString::number(c.position), c.keys.join(u' '));
}

std::optional<Case> ReplayCase() {
    const QString replay = qEnvironmentVariable("ZUDEZAREVOD_DIFFERENTIAL_REPLAY");
    const QStringList parts = replay.split(u';');
    if (parts.size() != 4) return std::nullopt;
    return Case{Unescaped(parts[0]), parts[1].toInt(), parts[2].toInt(),
                parts[3].split(u' ', Qt::SkipEmptyParts)};
}

QString Describe(const Case& c, const Outcome& outcome) {
    QString out = u"ZUDEZAREVOD_DIFFERENTIAL_REPLAY='%1'\n"_s.arg(Replay(c));
    if (!outcome.what.isEmpty()) return out + outcome.what;
    return out + u"  after key %1 (%2): view \"%3\", stock \"%4\""_s.arg(
                     QString::number(outcome.step + 1), c.keys.value(outcome.step),
                     Marked(outcome.view), Marked(outcome.stock));
}

// --- Random texts and keys --------------------------------------------------

class Generator {
public:
    explicit Generator(unsigned seed) : random_(seed) {}

    Case next() {
        Case c;
        const int paragraphs = 1 + pick(4);
        for (int i = 0; i < paragraphs; ++i) {
            if (i > 0) c.text += u'\n';
            c.text += paragraph();
        }
        if (pick(8) == 0) c.text += u'\n';
        c.anchor = c.position = snap(c.text, pick(static_cast<int>(c.text.size()) + 1));
        if (pick(4) == 0) c.anchor = snap(c.text, pick(static_cast<int>(c.text.size()) + 1));
        const int keys = 10 + pick(30);
        for (int i = 0; i < keys; ++i) c.keys << key();
        return c;
    }

private:
    int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

    // A place that is no place inside a character, so that both boxes start
    // with the same caret.
    static int snap(const QString& text, int pos) {
        while (pos > 0 && pos < text.size() &&
               QChar::category(text[pos].unicode()) == QChar::Mark_NonSpacing) {
            --pos;
        }
        return pos;
    }

    QString letters(const QString& alphabet, int count, bool marks) {
        static const QString kMarks = u"\u0301\u0307\u0323\u0308"_s;
        QString out;
        for (int i = 0; i < count; ++i) {
            out += alphabet[pick(static_cast<int>(alphabet.size()))];
            if (marks && pick(3) == 0) {
                for (int m = 1 + pick(2); m > 0; --m) out += kMarks[pick(4)];
            }
        }
        return out;
    }

    QString word(int kind) {
        static const QString kLatin = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"_s;
        static const QString kHebrew =
            u"\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7\u05D8\u05D9\u05DB\u05DC\u05DE"
            u"\u05E0\u05E1\u05E2\u05E4\u05E6\u05E7\u05E8\u05E9\u05EA"_s;
        const int length = pick(12) == 0 ? 15 + pick(30) : 1 + pick(9);
        switch (kind) {
            case 0:
                return letters(kLatin, length, false);
            case 1:
                return letters(kLatin, length, true);
            case 2:
                return letters(kHebrew, length, false);
            default:
                return pick(2) == 0 ? letters(kLatin, length, false)
                                    : letters(kHebrew, length, false);
        }
    }

    QString paragraph() {
        // Prose, prose with marks, Hebrew, or Hebrew and Latin mixed.
        const int kind = pick(4);
        const int words = pick(6) == 0 ? 0 : 1 + pick(24);
        QString out;
        for (int i = 0; i < words; ++i) {
            if (i > 0) {
                switch (pick(10)) {
                    case 0:
                        out += u", "_s;
                        break;
                    case 1:
                        out += u". "_s;
                        break;
                    case 2:
                        out += u"  "_s;
                        break;
                    default:
                        out += u' ';
                        break;
                }
            }
            out += pick(15) == 0 ? QString::number(pick(100000)) : word(kind);
        }
        return out;
    }

    QString key() {
        static const QStringList kMoves = {
            u"Left"_s, u"Right"_s,     u"Up"_s,         u"Down"_s,      u"Home"_s,
            u"End"_s,  u"Ctrl+Left"_s, u"Ctrl+Right"_s, u"Ctrl+Home"_s, u"Ctrl+End"_s,
            u"Up"_s,   u"Down"_s,      u"Up"_s,         u"Down"_s,
        };
        static const QStringList kEdits = {
            u":a"_s,     u": "_s,     u":\u05D0"_s,        u":\u0301"_s,  u"Backspace"_s,
            u"Del"_s,    u"Return"_s, u"Ctrl+Backspace"_s, u"Ctrl+Del"_s, u"Ctrl+A"_s,
            u"Ctrl+X"_s, u"Ctrl+C"_s, u"Ctrl+V"_s,         u"Tab"_s,
        };
        const int kind = pick(10);
        if (kind < 6) return kMoves[pick(static_cast<int>(kMoves.size()))];
        if (kind < 8) {
            return u"Shift+"_s + kMoves[pick(static_cast<int>(kMoves.size()))];
        }
        return kEdits[pick(static_cast<int>(kEdits.size()))];
    }

    std::mt19937 random_;
};

QList<unsigned> Seeds() {
    const QByteArray chosen = qgetenv("ZUDEZAREVOD_DIFFERENTIAL_SEEDS");
    if (chosen.isEmpty()) return {1, 2, 3};
    QList<unsigned> seeds;
    for (const QByteArray& seed : chosen.split(',')) seeds << seed.trimmed().toUInt();
    return seeds;
}

int CasesPerSeed() {
    bool ok = false;
    const int cases = qEnvironmentVariableIntValue("ZUDEZAREVOD_DIFFERENTIAL_CASES", &ok);
    return ok && cases > 0 ? cases : 400;
}

}  // namespace

class DifferentialTest : public QObject {
    Q_OBJECT

private slots:
    void againstTheStockBox_data();
    void againstTheStockBox();
    void casesFoundBefore_data();
    void casesFoundBefore();
};

void DifferentialTest::againstTheStockBox_data() {
    QTest::addColumn<unsigned>("seed");
    if (ReplayCase()) {
        QTest::newRow("replay") << 0U;
        return;
    }
    for (const unsigned seed : Seeds()) {
        QTest::addRow("seed %u", seed) << seed;
    }
}

void DifferentialTest::againstTheStockBox() {
    QFETCH(unsigned, seed);
    Boxes boxes;
    if (QTest::currentTestFailed()) return;
    if (const std::optional<Case> replay = ReplayCase()) {
        const Outcome outcome = Run(boxes, *replay);
        QVERIFY2(!outcome.differs(), qPrintable(Describe(*replay, outcome)));
        return;
    }
    Generator generator(seed);
    QElapsedTimer clock;
    clock.start();
    int keys = 0;
    QMap<QString, int> deliberate;
    QStringList failures;
    for (int i = 0, cases = CasesPerSeed(); i < cases; ++i) {
        const Case c = generator.next();
        const Outcome outcome = Run(boxes, c);
        keys += outcome.keys;
        for (auto it = outcome.deliberate.cbegin(); it != outcome.deliberate.cend(); ++it) {
            deliberate[it.key()] += it.value();
        }
        if (!outcome.differs()) continue;
        // The first few shrunk, the rest counted: one fault tends to show in
        // many cases.
        if (failures.size() < 3) {
            const Case shrunk = Shrink(boxes, c, outcome.step);
            failures << u"case %1, shrunk: %2\n  whole: %3"_s.arg(
                QString::number(i), Describe(shrunk, Run(boxes, shrunk)), Describe(c, outcome));
        } else {
            failures << u"case %1"_s.arg(i);
        }
    }
    QString ended;
    for (auto it = deliberate.cbegin(); it != deliberate.cend(); ++it) {
        ended += u" %1: %2"_s.arg(it.key(), QString::number(it.value()));
    }
    qInfo("seed %u: %d keys compared in %lld ms; deliberate differences met:%s", seed, keys,
          static_cast<long long>(clock.elapsed()), ended.isEmpty() ? " none" : qPrintable(ended));
    if (!failures.isEmpty()) {
        QFAIL(qPrintable(
            u"seed %1: the boxes differ in %2 cases.\n"_s.arg(seed).arg(failures.size()) +
            failures.join(u'\n')));
    }
}

// Cases where the view once differed from the stock box, in this box's width:
// each must now agree key for key, with no deliberate difference either.
void DifferentialTest::casesFoundBefore_data() {
    QTest::addColumn<QString>("replay");
    QTest::newRow("Up and Down from the end of a paragraph of Latin and Hebrew")
        << u"Z EVLTSxtkRkJqmckSuQ. U \\u05e7;25;25;Up Down"_s;
    QTest::newRow("Up in a paragraph of Hebrew between Latin")
        << u"c \\u05e6\\u05e6\\u05de\\u05e4\\u05e1\\u05d2\\u05e0\\u05d8\\u05e9\\u05d7"
           u"\\u05e2\\u05e7\\u05d4\\u05e6\\u05d8\\u05d3\\u05db\\u05d8KYZ;2;2;Up"_s;
    QTest::newRow("Down into a line of Hebrew in a Latin paragraph")
        << u"G DVwydiggi \\u05de\\u05e8\\u05d2\\u05d5\\u05d4\\u05d3\\u05e8\\u05e2BIE"
           u"\\u05e8\\u05e2;0;0;Down"_s;
    QTest::newRow("Down beside a letter's marks") << u"s\\nq\\u0307\\u0323 d;1;1;Home Right Down"_s;
    QTest::newRow("Down after a Backspace that took nothing") << u"\\nabc;4;4;Up Backspace Down"_s;
    QTest::newRow("Up from the end of a line of Hebrew among Latin")
        << u"abcdefgh ijklmn opq\\nab \\u05d0\\u05d1\\u05d2 cd;29;29;Up"_s;
}

void DifferentialTest::casesFoundBefore() {
    QFETCH(QString, replay);
    Boxes boxes;
    if (QTest::currentTestFailed()) return;
    const QStringList parts = replay.split(u';');
    QCOMPARE(parts.size(), 4);
    const Case c{Unescaped(parts[0]), parts[1].toInt(), parts[2].toInt(),
                 parts[3].split(u' ', Qt::SkipEmptyParts)};
    const Outcome outcome = Run(boxes, c);
    QVERIFY2(!outcome.differs(), qPrintable(Describe(c, outcome)));
    QVERIFY2(outcome.deliberate.isEmpty(),
             qPrintable(QStringList(outcome.deliberate.keys()).join(u", ")));
}

QTEST_MAIN(DifferentialTest)
#include "DifferentialTest.moc"

// Times the window end to end on big texts, each step against its floor, the
// least that step could cost, and beside a stock QPlainTextEdit doing the same
// (the reference column). A time runs from the event to the text box laid out
// and painted, and counts the CPU time of the one thread all of that happens
// on, so that other work on the machine blurs it less; a step and its floor
// take turns.
//
//   whole-text commands   floor: the engine's own work for the command, one
//                         plain copy of the text and one repaint; goal 1.5x
//   Paste                 floor: reading the clipboard, two copies, one
//                         repaint; goal 2x
//   Copy                  floor: the clipboard call alone; goal 1.25x (the
//                         button's own repaint as it is pressed not counted)
//   keys, scrolling,      floor: the same step in a 1 KB text, measured in the
//   resize                same process; goal 2x
//   peak MB               the process's peak resident memory while the step
//                         ran, above the idle window (which already holds the
//                         bench's own copies of the texts); on the 10 MB text
//                         the goal is 3x the text's UTF-16 size
//   after ten Wumbles     what the undo history then holds, in steps and MB of
//                         UTF-16, beside its budget and the resident memory
//
// Each text runs in a child process of its own, so that what one text leaves
// in the heap does not count against the next.
//
//   window_bench                 every text, then the monkey run in full
//   window_bench --text NAME     one text (10MB-lines, 1MB-line, 50MB-paste)
//   window_bench --quick         tiny texts, one repetition: only proves it runs
//   window_bench --monkey        the monkey alone (ZUDEZAREVOD_MONKEY_SEED, _EVENTS apply)
//   window_bench --hostile [NAME]  texts that are legal Unicode but unusual (a
//                         million units each, ZUDEZAREVOD_HOSTILE_UNITS), each
//                         step beside the same step on prose in one line;
//                         goal 3x; then prose with an emoji now and then.
//                         NAME: one of them (cluster, flags, zwj, emoji-prose, ...);
//                         ZUDEZAREVOD_HOSTILE_STEP names the steps to run,
//                         comma-separated, for a profiler
//   ZUDEZAREVOD_PERF_CONTROL=FIFO  the control FIFO of a `perf record
//                         --control=fifo:FIFO -D -1`, enabled for timed steps
#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string_view>
#include <vector>

#include "HostileTexts.h"
#include "Monkey.h"
#include "common/EveryOption.h"
#include "engine/Engine.h"
#include "textview/layout/EmojiStandIns.h"
#include "textview/layout/TextLayoutSetup.h"
#include "textview/view/TextView.h"
#include "ui/Unit1.h"
#include "ui/entry/ProcessHeap.h"

using textlayout::EmojiStandIn;
using textlayout::EmojiStandIns;
using textlayout::LayOutInEmojiFace;
using textlayout::LayoutStyle;
using textlayout::LayoutText;
using textview::TextView;

namespace {

// Counts the paint events a widget gets, so that a step is timed to its
// screen drawn once, as the program draws it, and not once more.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QObject* parent) : QObject(parent) {}
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return QObject::eventFilter(watched, event);
    }
};

// Prose with digits, punctuation and a few letters outside ASCII, the same on
// every run: `units` UTF-16 units in `lines` lines joined by CR LF (one line:
// no break at all).
QString MakeProse(qsizetype units, qsizetype lines) {
    static const char16_t* const kWords[] = {
        u"the",   u"of",      u"and",     u"a",      u"to",      u"in",       u"was",
        u"he",    u"that",    u"it",      u"her",    u"his",     u"she",      u"had",
        u"with",  u"for",     u"you",     u"not",    u"on",      u"be",       u"at",
        u"as",    u"said",    u"Mr.",     u"London", u"letter",  u"river",    u"morning",
        u"never", u"little",  u"café",    u"quiet",  u"across",  u"harbour",  u"1847",
        u"12",    u"3rd",     u"Anna",    u"Élise",  u"ten",     u"carriage", u"would",
        u"could", u"thought", u"between", u"2,500",  u"hundred", u"Tuesday"};
    engine::DefaultRandomSource random(20261215);
    QString text;
    text.reserve(units);
    qsizetype line = 0;
    bool sentenceStart = true;
    while (text.size() < units) {
        // Where this line must end so that the lines share the length evenly.
        const qsizetype lineEnd = lines <= 1 ? units : (line + 1) * units / lines - 2;
        QString word = QString::fromUtf16(
            kWords[random.NextInt(static_cast<std::int32_t>(std::size(kWords)))]);
        if (sentenceStart) word[0] = word[0].toUpper();
        sentenceStart = random.NextInt(12) == 0;
        if (sentenceStart) word += u'.';
        text += word;
        if (line + 1 < lines && text.size() >= lineEnd) {
            text.truncate(lineEnd);
            text += u"\r\n";
            ++line;
        } else {
            text += u' ';
        }
    }
    text.truncate(units);
    return text;
}

// Prose in one line with an emoji now and then, as people write it: after
// every twentieth word one of a face, a thumb with a skin tone, a heart asked
// for as emoji, a flag and a family, and now and then a sign shown as text.
QString EmojiProse(qsizetype units) {
    static const char16_t* const kEmoji[] = {u"\U0001F600",
                                             u"\U0001F44D\U0001F3FD",
                                             u"\u2764\uFE0F",
                                             u"\U0001F1E9\U0001F1EA",
                                             u"\U0001F468\u200D\U0001F469\u200D\U0001F467",
                                             u"\u00A9"};
    const QString prose = MakeProse(units, 1);
    QString text;
    text.reserve(units + 16);
    qsizetype words = 0;
    for (const QChar c : prose) {
        text += c;
        if (c == u' ' && ++words % 20 == 0) {
            text += QString::fromUtf16(kEmoji[(words / 20) % std::size(kEmoji)]);
            text += u' ';
        }
        if (text.size() >= units) break;
    }
    text.truncate(units);
    return text;
}

// Timed with the hostile texts, beside the same prose without the emoji.
const HostileText kEmojiProse = {"emoji-prose", "prose with an emoji every twenty words",
                                 EmojiProse};

qsizetype StatusKilobytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ')[0].toLongLong();
    }
    return -1;
}

// Lets the peak start again from what the process holds now.
// Units in memory never touched before, as a step's new text needs while the
// old one is kept for undo: a floor that wrote into memory the heap had just
// let go of would cost as much or as little as the heap's state allows.
class FreshUnits {
public:
    explicit FreshUnits(std::size_t units) : size_(std::max<std::size_t>(units, 1)) {
#if defined(__linux__)
        void* mapped = mmap(nullptr, size_ * sizeof(char16_t), PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        data_ = mapped == MAP_FAILED ? nullptr : static_cast<char16_t*>(mapped);
#else
        data_ = new char16_t[size_];
#endif
    }
    ~FreshUnits() {
#if defined(__linux__)
        if (data_ != nullptr) munmap(data_, size_ * sizeof(char16_t));
#else
        delete[] data_;
#endif
    }
    FreshUnits(const FreshUnits&) = delete;
    FreshUnits& operator=(const FreshUnits&) = delete;
    [[nodiscard]] char16_t* data() const { return data_; }

private:
    std::size_t size_;
    char16_t* data_ = nullptr;
};

void ResetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double ThreadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

std::u16string_view Units(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

QString Normalised(const QString& text) {
    const textmodel::Units units = textmodel::Normalised(Units(text));
    return QString(reinterpret_cast<const QChar*>(units.data()), qsizetype(units.size()));
}

struct TextCase {
    const char* name;
    const char* label;
    qsizetype units;
    qsizetype lines;
    int repetitions;  // of each whole-text step
    int keys;         // keys in each series
    bool pasted;      // typed in through the clipboard, not set from code
};

struct Figures {
    std::vector<double> times;
    std::vector<double> floor;
    std::vector<double> reference;
    double peak = 0;  // MB above the idle window
    // Units the step gave QTextLayout, the units of the lines it leaves on
    // screen, and what Qt alone needs to lay out and draw those.
    std::vector<double> laid;
    std::size_t shown = 0;
    double screen = 0;
};

class Bench {
public:
    Bench() : random_(20261215), form_(random_) {
        form_.resize(721, 696);
        form_.show();
        memo_ = form_.findChild<TextView*>(QStringLiteral("Memo_Text"));
        memoPaints_ = new PaintCounter(memo_);
        memo_->viewport()->installEventFilter(memoPaints_);
        referencePaints_ = new PaintCounter(&reference_);
        reference_.viewport()->installEventFilter(referencePaints_);
        // Random mode with every option on, letters and numbers both.
        for (const char* name :
             {"RadioButton_AlphaNumeric", "RadioButton_Random", "CheckBox_PreventRepeats",
              "CheckBox_LimitCase", "CheckBox_RampChange"}) {
            Button(name)->setChecked(true);
        }
        if (qEnvironmentVariableIntValue("ZUDEZAREVOD_BENCH_NO_LOGO") != 0) {
            form_.findChild<QWidget*>(QStringLiteral("Image_FadedLogo"))->hide();
        }
        // The stock text box, as big as ours and with the same font.
        reference_.setFont(memo_->font());
        reference_.resize(memo_->size());
        reference_.show();
        Settle();
        idleKb_ = StatusKilobytes("VmRSS:");
    }

    void Run(const TextCase& c) {
        // The bench's own copies of the texts exist before the idle window is
        // measured, so that only what the window holds counts against it.
        const QString input = Normalised(MakeProse(c.units, c.lines));
        const QString small = Normalised(MakeProse(1'000, 20));
        // A tenth of the text, pasted over all of it.
        const QString tenth =
            Normalised(MakeProse(c.units / 10, std::max<qsizetype>(1, c.lines / 10)));
        QString wumbled(input.size(), Qt::Uninitialized);
        QString reversed(input.size(), Qt::Uninitialized);
        {
            engine::DefaultRandomSource random(1);
            engine::ChangeCaseInto(Units(input), reinterpret_cast<char16_t*>(wumbled.data()),
                                   kEveryOption, random);
            engine::ReverseTextInto(Units(input), reinterpret_cast<char16_t*>(reversed.data()));
        }
        Settle();
        idleKb_ = StatusKilobytes("VmRSS:");
        const double textMb = double(input.size()) * 2 / 1e6;
        std::printf("%s: %lld UTF-16 units (%.1f MB) in %lld lines; idle window %.1f MB\n", c.label,
                    static_cast<long long>(input.size()), textMb, static_cast<long long>(c.lines),
                    double(idleKb_) / 1e3);
        std::printf("  %-22s %10s %10s %7s %6s %11s %8s %8s %8s %9s %6s\n", "step", "median ms",
                    "floor ms", "ratio", "goal", "QPTE ms", "peak MB", "laid", "shown", "screen ms",
                    "x scr");
        // Ours first, all of them, so that the peak memory is read before the
        // stock text box has ever held a big text; then the stock box alone.
        struct Row {
            const char* step;
            Figures figures;
            double goal;
        };
        std::vector<Row> rows;
        std::size_t next = 0;
        const auto print = [&](const char* step, const Figures& f, double goal) {
            if (!referencePass_) {
                rows.push_back({step, f, goal});
            } else if (next < rows.size()) {
                rows[next++].figures.reference = f.reference;
            }
        };
        for (const bool referencePass : {false, true}) {
            if (referencePass && !withReference_) break;
            referencePass_ = referencePass;
            WholeTextSteps(c, input, tenth, wumbled, reversed, print);
        }
        referencePass_ = false;
        double worstPeak = 0;
        for (const Row& row : rows) {
            worstPeak = std::max(worstPeak, row.figures.peak);
            Print(row.step, row.figures, row.goal);
        }

        // Keys, moves, scrolling and resizing, against the same in 1 KB.
        SetBoth(input);
        Steps(small, input, c.keys);
        std::printf("  peak memory above the idle window: %.1f MB = %.2f x the text's %.1f MB\n",
                    worstPeak, worstPeak / textMb, textMb);
        TenWumbles(input, textMb);
        std::printf("\n");
        std::fflush(stdout);
    }

    // What the history holds after ten Wumbles of the text, each of which
    // keeps the text before it for undo as far as the budget allows.
    void TenWumbles(const QString& input, double textMb) {
        SetBoth(input);
        Settle();
        for (int i = 0; i < 10; ++i) {
            Button("Button_Wumble")->click();
            Settle();
        }
        const double historyMb = double(memo_->historyUnits()) * 2 / 1e6;
        const double residentMb = double(StatusKilobytes("VmRSS:") - idleKb_) / 1e3;
        std::printf(
            "  after ten Wumbles: the history holds %zu steps, %.1f MB of text = %.2f x the "
            "text (budget %.1f MB); resident %.1f MB above the idle window\n",
            memo_->historySteps(), historyMb, historyMb / textMb,
            double(memo_->model().HistoryBudget()) * 2 / 1e6, residentMb);
        SetBoth(input);
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    }

    // Each step on the hostile text beside the same step on prose of the
    // same length in one line, and the stock text box on the hostile text.
    void RunHostile(const HostileText& h, qsizetype units) {
        const QString prose = Normalised(MakeProse(units, 1));
        const QString input = h.make(units);
        const QString kept = Normalised(input);
        std::printf("%s: %lld UTF-16 units\n", h.label, static_cast<long long>(input.size()));
        // "screen ms": a bare QTextLayout laying out and drawing the lines
        // the step leaves on screen, which any Qt text box pays for them.
        // "x scr" and "pr x scr": each step's time over its screen's.
        // "laid" and "shown": the units the step gave QTextLayout, and those of
        // the lines it leaves on screen, on this text and on prose.
        // "floor ms": what the step cannot leave out, whatever it shows: for a
        // command the engine's work on every unit into a fresh buffer, for
        // Paste the pasted text read from the clipboard into one, for resize
        // the same resize of the window with an empty text box and its
        // scroll bar.
        // "beyond x": what the step costs beyond its floor, over its screen's.
        std::printf("  %-22s %10s %9s %10s %7s %6s %10s %10s %6s %8s %8s %7s %7s %7s %7s %11s\n",
                    "step", "ms", "floor ms", "prose ms", "ratio", "goal", "screen ms", "prose scr",
                    "x scr", "beyond x", "pr x scr", "laid", "shown", "pr laid", "pr shown",
                    "QPTE ms");
        struct Step {
            const char* name;
            std::function<void(bool reference)> before;  // untimed
            std::function<void(bool reference)> act;
            // Times the step's floor, when it has one.
            std::function<double(const textmodel::Units& text)> floor = {};
        };
        const auto caret = [this](double where) {
            return [this, where](bool r) {
                CaretTo(r, where);
                Prepare(r);
            };
        };
        const auto keys = [this](Qt::Key k, Qt::KeyboardModifiers m, int times, QString text = {}) {
            return [this, k, m, times, text](bool r) {
                for (int i = 0; i < times; ++i) Key(Box(r), k, m, text);
            };
        };
        // The window's commands have no counterpart in the stock box; it is
        // given their results instead, as the other tables do.
        const auto click = [this](const char* name) {
            return [this, name](bool r) {
                if (r) {
                    reference_.setPlainText(reference_.toPlainText());
                } else {
                    Button(name)->click();
                }
            };
        };
        const auto history = [this, click](Qt::Key k) {
            return [this, click, k](bool r) {
                if (r) {
                    click("")(r);
                } else {
                    Key(memo_, k, Qt::ControlModifier);
                }
            };
        };
        const auto wumbled = [this, click](bool r) {
            if (!r) click("Button_Wumble")(r);
        };
        const std::vector<Step> steps = {
            {"Ctrl+Home", caret(1.0), keys(Qt::Key_Home, Qt::ControlModifier, 1)},
            {"Ctrl+End", caret(0.0), keys(Qt::Key_End, Qt::ControlModifier, 1)},
            {"PgDn", caret(0.0), keys(Qt::Key_PageDown, {}, 1)},
            {"char in the middle", caret(0.5), keys(Qt::Key_X, {}, 1, QStringLiteral("x"))},
            {"Backspace in the middle", caret(0.5), keys(Qt::Key_Backspace, {}, 1)},
            {"Shift+End", caret(0.0), keys(Qt::Key_End, Qt::ShiftModifier, 1)},
            {"5 x Right", caret(0.5), keys(Qt::Key_Right, {}, 5)},
            {"5 x Ctrl+Right", caret(0.5), keys(Qt::Key_Right, Qt::ControlModifier, 5)},
            {"Wumble", [](bool) {}, click("Button_Wumble"),
             [](const textmodel::Units& text) {
                 return Time(
                     [&] {
                         const FreshUnits out(text.size());
                         engine::DefaultRandomSource random(2);
                         engine::ChangeCaseInto(text, out.data(), kEveryOption, random);
                     },
                     false);
             }},
            {"Reverse", [](bool) {}, click("Button_Reverse"),
             [](const textmodel::Units& text) {
                 return Time(
                     [&] {
                         const FreshUnits out(text.size());
                         engine::ReverseTextInto(text, out.data());
                     },
                     false);
             }},
            {"Ctrl+Z", wumbled, history(Qt::Key_Z)},
            {"Ctrl+Y",
             [this, wumbled](bool r) {
                 wumbled(r);
                 if (!r) Key(memo_, Qt::Key_Z, Qt::ControlModifier);
             },
             history(Qt::Key_Y)},
            {"scroll bar to middle", [this](bool r) { Bar(r)->setValue(0); },
             [this](bool r) { Bar(r)->setValue(Bar(r)->maximum() / 2); }},
            {"resize", [this](bool r) { r ? reference_.resize(711, 553) : form_.resize(721, 696); },
             [this](bool r) { r ? reference_.resize(890, 657) : form_.resize(900, 800); },
             [this](const textmodel::Units&) {
                 // The scroll bar a long text has is the window's to draw,
                 // whatever the text.
                 memo_->setText(QString());
                 memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                 form_.resize(721, 696);
                 Prepare(false);
                 const double ms = Time(
                     [&] {
                         form_.resize(900, 800);
                         Prepare(false);
                     },
                     false);
                 memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
                 return ms;
             }},
            // The screen drawn again from its laid-out lines, nothing kept
            // from the last drawing: the text box keeps its lines as images
            // and lets go of them when the palette changes; the stock box
            // draws every glyph at every repaint.
            {"draw the screen afresh", [](bool) {},
             [this](bool r) {
                 if (!r) {
                     QEvent changed(QEvent::PaletteChange);
                     QCoreApplication::sendEvent(memo_, &changed);
                 }
             }},
        };
        // A step that takes over a second is timed once. Our box's step also
        // gives what Qt alone needs for the screen it leaves, the units it
        // laid out and those it shows.
        double screen = 0;
        double laid = 0;
        double floorMs = 0;
        std::size_t shown = 0;
        const auto timed = [&](const Step& step, bool reference, const QString& text) {
            std::vector<double> times;
            std::vector<double> laidUnits;
            std::vector<double> floors;
            const textmodel::Units units =
                step.floor ? textmodel::Units(Units(text)) : textmodel::Units();
            for (int i = 0; i < hostileRepetitions_; ++i) {
                if (reference) {
                    reference_.setPlainText(text);
                } else {
                    SetBoth(text);
                }
                memo_->setFocus();
                step.before(reference);
                Prepare(reference);
                const std::uint64_t laidBefore = memo_->unitsLaidOut();
                times.push_back(Time([&] {
                    step.act(reference);
                    Prepare(reference);
                }));
                laidUnits.push_back(double(memo_->unitsLaidOut() - laidBefore));
                if (!reference && step.floor) floors.push_back(step.floor(units));
                if (times.back() > 1000) break;
            }
            if (!reference) {
                if (step.floor) SetBoth(text);
                step.before(false);
                step.act(false);
                Prepare(false);
                screen = ScreenFloor();
                shown = ShownUnits();
                laid = Median(laidUnits);
                floorMs = floors.empty() ? 0.0 : Median(floors);
            }
            return Median(times);
        };
        const auto paste = [&](const QString& text, bool reference) {
            std::vector<double> times;
            std::vector<double> laidUnits;
            std::vector<double> floors;
            for (int i = 0; i < hostileRepetitions_; ++i) {
                QGuiApplication::clipboard()->setText(text);
                if (reference) {
                    reference_.clear();
                    SettleReference();
                    times.push_back(Time([&] {
                        reference_.paste();
                        SettleReference();
                    }));
                    DropReference();
                } else {
                    memo_->setText(QString());
                    Settle();
                    memo_->setFocus();
                    const std::uint64_t laidBefore = memo_->unitsLaidOut();
                    times.push_back(Time([&] {
                        memo_->paste();
                        Settle();
                    }));
                    laidUnits.push_back(double(memo_->unitsLaidOut() - laidBefore));
                    floors.push_back(Time(
                        [&] {
                            const QString read = QGuiApplication::clipboard()->text();
                            const FreshUnits out(std::size_t(read.size()));
                            std::memcpy(out.data(), read.constData(),
                                        std::size_t(read.size()) * sizeof(char16_t));
                        },
                        false));
                }
                if (times.back() > 1000) break;
            }
            if (!reference) {
                screen = ScreenFloor();
                shown = ShownUnits();
                laid = Median(laidUnits);
                floorMs = Median(floors);
            }
            QGuiApplication::clipboard()->clear();
            return Median(times);
        };
        struct Ours {
            double ms;
            double screen;
            double laid;
            std::size_t shown;
            double floorMs;
        };
        const auto ours = [&](double ms) {
            const Ours o{ms, screen, laid, shown, floorMs};
            floorMs = 0;
            return o;
        };
        const auto row = [&](const char* name, const Ours& o, const Ours& p, double referenceMs) {
            const double beyond = std::max(0.0, o.ms - o.floorMs);
            std::printf(
                "  %-22s %10.3f %9.3f %10.3f %7.2f %6.2f %10.3f %10.3f %6.2f %8.2f %8.2f %7.0f "
                "%7zu "
                "%7.0f %7zu %11.3f%s\n",
                name, o.ms, o.floorMs, p.ms, p.ms > 0 ? o.ms / p.ms : 0.0, 3.0, o.screen, p.screen,
                o.screen > 0 ? o.ms / o.screen : 0.0, o.screen > 0 ? beyond / o.screen : 0.0,
                p.screen > 0 ? p.ms / p.screen : 0.0, o.laid, o.shown, p.laid, p.shown, referenceMs,
                p.ms > 0 && o.ms / p.ms > 3.0 ? "  over" : "");
            std::fflush(stdout);
        };

        const QStringList only =
            qEnvironmentVariable("ZUDEZAREVOD_HOSTILE_STEP").split(u',', Qt::SkipEmptyParts);
        const auto wanted = [&only](const char* name) {
            return only.isEmpty() || only.contains(QLatin1String(name));
        };
        const Ours pasted = ours(paste(input, false));
        // Nothing is lost on the way in, nor by a command taken back.
        bool whole = memo_->text() == kept;
        if (!whole) std::printf("  paste lost units\n");
        const Ours pastedProse = ours(paste(prose, false));
        if (wanted("Paste")) {
            row("Paste", pasted, pastedProse, withReference_ ? paste(input, true) : 0.0);
        }
        for (const Step& step : steps) {
            if (!wanted(step.name)) continue;
            const Ours onText = ours(timed(step, false, input));
            const Ours onProse = ours(timed(step, false, prose));
            const double reference = withReference_ ? timed(step, true, input) : 0.0;
            DropReference();
            row(step.name, onText, onProse, reference);
        }
        for (const char* command : {"Button_Wumble", "Button_Reverse"}) {
            SetBoth(input);
            Button(command)->click();
            // A command that changes nothing (no letters to wumble) leaves
            // nothing to take back.
            if (memo_->text() != kept) Key(memo_, Qt::Key_Z, Qt::ControlModifier);
            if (memo_->text() != kept) {
                std::printf("  %s taken back lost units\n", command);
                whole = false;
            }
        }
        std::printf("  every unit kept through paste and the commands taken back: %s\n\n",
                    whole ? "yes" : "NO");
        std::fflush(stdout);
    }

    // What Qt itself needs to show the lines on screen: their units, from
    // the start of the first line shown to the end of the last, laid out by
    // a bare QTextLayout at the view's width and drawn into an image. Every
    // Qt text box pays at least this for a screen it has not shown before.
    [[nodiscard]] double ScreenFloor() const {
        const QSize size = memo_->viewport()->size();
        const auto [first, last] = ShownRange();
        const textmodel::Units units = memo_->model().Substr(first, last - first);
        QString text = QString::fromUtf16(units.data(), qsizetype(units.size()));
        text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
        text.replace(QChar(u'\n'), QChar::LineSeparator);
        text.replace(QChar(u'\r'), QChar::LineSeparator);
        const qreal ratio = memo_->viewport()->devicePixelRatioF();
        // One image for all, as a window keeps its backing store: a new one
        // each time would mostly time the system handing out fresh pages.
        QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) {
            times.push_back(Time(
                [&] {
                    QTextLayout layout(text, memo_->font());
                    QTextOption option;
                    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                    layout.setTextOption(option);
                    layout.beginLayout();
                    qreal y = 0;
                    for (QTextLine line = layout.createLine(); line.isValid();
                         line = layout.createLine()) {
                        line.setLineWidth(size.width());
                        line.setPosition(QPointF(0, y));
                        y += line.height();
                    }
                    layout.endLayout();
                    image.fill(Qt::white);
                    QPainter painter(&image);
                    layout.draw(&painter, QPointF());
                },
                false));
        }
        return Median(times);
    }

    // The units from the start of the first line on screen to the end of
    // the last.
    [[nodiscard]] std::pair<std::size_t, std::size_t> ShownRange() const {
        const QSize size = memo_->viewport()->size();
        std::size_t first = memo_->positionAt(QPoint(0, 0));
        std::size_t last = memo_->positionAt(QPoint(size.width() - 1, size.height() - 1));
        std::size_t start = 0;
        std::size_t end = 0;
        memo_->visualLineBounds(first, &start, &end);
        first = start;
        memo_->visualLineBounds(last, &start, &end);
        return {first, std::max(first, end)};
    }
    [[nodiscard]] std::size_t ShownUnits() const {
        const auto [first, last] = ShownRange();
        return last - first;
    }

    // The faces that draw the emoji texts in the text box's font: the first
    // few units of each, laid out as the box lays them out.
    [[nodiscard]] QString EmojiFaces() const {
        QStringList faces;
        LayoutStyle style;
        style.font = memo_->font();
        style.width = 10'000;
        for (const QString& text : {hostile::Flags(8), hostile::ZwjFamilies(11)}) {
            QTextLayout layout(LayoutText(Units(text), 0, Units(text).size(), 0));
            LayOutText(layout, style, Qt::LeftToRight);
            for (const QGlyphRun& run : layout.glyphRuns()) {
                const QString face = run.rawFont().familyName();
                if (!faces.contains(face)) faces.append(face);
            }
            // Clusters shown as emoji are drawn from pictures over stand-ins.
            for (const EmojiStandIn& standIn :
                 EmojiStandIns(layout, 0, static_cast<int>(layout.text().size()))) {
                QTextLayout picture(standIn.standsFor, style.font);
                LayOutInEmojiFace(picture);
                for (const QGlyphRun& run : picture.glyphRuns()) {
                    const QString face = run.rawFont().familyName() + QStringLiteral(" (pictures)");
                    if (!faces.contains(face)) faces.append(face);
                }
            }
        }
        return faces.isEmpty() ? QStringLiteral("(none)") : faces.join(QStringLiteral(", "));
    }

private:
    template <class Print>
    void WholeTextSteps(const TextCase& c, const QString& input, const QString& tenth,
                        const QString& wumbled, const QString& reversed, const Print& print) {
        if (c.pasted) print("Paste", PasteFigures(input, QString(), c.repetitions), 2.0);
        if (!c.pasted || memo_->model().Size() == 0) SetBoth(input);

        const auto click = [this](const char* name) {
            return [this, name] { Button(name)->click(); };
        };
        const auto key = [this](Qt::Key k, Qt::KeyboardModifiers m) {
            return [this, k, m] { Key(memo_, k, m); };
        };
        const auto set = [this](const QString& text) { return [this, text] { SetBoth(text); }; };
        const auto refSet = [this](const QString& text) {
            return [this, text] { reference_.setPlainText(text); };
        };
        // The floors: the engine's work into a fresh buffer, one plain copy of
        // the text, one repaint.
        const auto copyText = [](const QString& text) {
            const textmodel::Units copy(Units(text));
            return copy.size();
        };
        const auto wumbleFloor = [&] {
            textmodel::Units out(std::size_t(input.size()), u'\0');
            engine::DefaultRandomSource random(2);
            engine::ChangeCaseInto(Units(input), out.data(), kEveryOption, random);
            copyText(input);
        };
        const auto reverseFloor = [&] {
            textmodel::Units out(std::size_t(input.size()), u'\0');
            engine::ReverseTextInto(Units(input), out.data());
            copyText(input);
        };
        const auto copyFloor = [&] { copyText(input); };

        const int n = c.repetitions;
        print("Wumble",
              Whole(n, set(input), click("Button_Wumble"), wumbleFloor, refSet(input),
                    refSet(wumbled)),
              1.5);
        print("Unwumble",
              Whole(
                  n,
                  [&] {
                      SetBoth(input);
                      Button("Button_Wumble")->click();
                  },
                  click("Button_Unwumble"), copyFloor, refSet(wumbled), refSet(input)),
              1.5);
        print("Reverse",
              Whole(n, set(input), click("Button_Reverse"), reverseFloor, refSet(input),
                    refSet(reversed)),
              1.5);
        print("Ctrl+Z",
              Whole(
                  n,
                  [&] {
                      SetBoth(input);
                      Button("Button_Wumble")->click();
                  },
                  key(Qt::Key_Z, Qt::ControlModifier), copyFloor, refSet(wumbled), refSet(input)),
              1.5);
        print("Ctrl+Y",
              Whole(
                  n,
                  [&] {
                      SetBoth(input);
                      Button("Button_Wumble")->click();
                      Key(memo_, Qt::Key_Z, Qt::ControlModifier);
                  },
                  key(Qt::Key_Y, Qt::ControlModifier), copyFloor, refSet(input), refSet(wumbled)),
              1.5);
        SetBoth(input);
        print("Copy", CopyFigures(input, n), 1.25);
        print("Paste a tenth over all", PasteFigures(tenth, input, n), 2.0);
    }

    QAbstractButton* Button(const char* name) const {
        return form_.findChild<QAbstractButton*>(QString::fromLatin1(name));
    }

    // As the keyboard sends it.
    static void Key(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers,
                    const QString& text = QString()) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(target, &release);
    }

    // A new text as a program puts it in: the stock box's setPlainText drops
    // its undo stack, and ours is made to do the same, so that each box
    // starts from the text alone beside what Unwumble keeps.
    void SetBoth(const QString& text) {
        memo_->setText(text);
        memo_->clearHistory();
    }

    // The stock text box holds a text only while it is timed, so that what
    // its document holds never counts in our peak; the heap it leaves goes
    // back to the system.
    void DropReference() {
        reference_.clear();
        reference_.document()->clearUndoRedoStacks();
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    }

    // LaidOutLine out and painted, which is when the user sees the new text.
    // The event loop paints what a step asked to have painted; a box that
    // got no paint from it is painted here, so that every step ends on a
    // drawn screen, drawn once.
    void Settle() const {
        const int before = memoPaints_->count;
        QCoreApplication::processEvents();
        if (memoPaints_->count == before) memo_->viewport()->repaint();
    }
    void SettleReference() const {
        const int before = referencePaints_->count;
        QCoreApplication::processEvents();
        reference_.document()->documentLayout()->documentSize();
        if (referencePaints_->count == before) reference_.viewport()->repaint();
    }

    // `profiled`: whether a profile taken with ZUDEZAREVOD_PERF_CONTROL
    // holds it; the bare QTextLayout's screen, timed for comparison, not.
    static double Time(const std::function<void()>& act, bool profiled = true) {
        if (profiled) PerfControl("enable\n");
        const double start = ThreadMilliseconds();
        act();
        const double ms = ThreadMilliseconds() - start;
        if (profiled) PerfControl("disable\n");
        return ms;
    }

    // With ZUDEZAREVOD_PERF_CONTROL naming the control FIFO of a
    // `perf record --control=fifo:FIFO -D -1`, the profile holds the timed
    // steps alone, not the texts set up between them.
    static void PerfControl(const char* command) {
        static FILE* const fifo = [] {
            const QByteArray path = qgetenv("ZUDEZAREVOD_PERF_CONTROL");
            return path.isEmpty() ? nullptr : std::fopen(path.constData(), "w");
        }();
        if (fifo == nullptr) return;
        std::fputs(command, fifo);
        std::fflush(fifo);
    }

    [[nodiscard]] double Peak() const { return double(StatusKilobytes("VmHWM:") - idleKb_) / 1e3; }

    // A whole-text step: prepared, then timed with its repaint; its floor; and
    // the stock text box given the same new text.
    Figures Whole(int repetitions, const std::function<void()>& prepare,
                  const std::function<void()>& act, const std::function<void()>& floor,
                  const std::function<void()>& prepareReference,
                  const std::function<void()>& reference) {
        Figures f;
        for (int i = 0; i < repetitions; ++i) {
            if (!referencePass_) {
                prepare();
                Settle();
                ResetPeak();
                const std::uint64_t laidBefore = memo_->unitsLaidOut();
                f.times.push_back(Time([&] {
                    act();
                    Settle();
                }));
                f.laid.push_back(double(memo_->unitsLaidOut() - laidBefore));
                f.peak = std::max(f.peak, Peak());
                f.floor.push_back(Time([&] {
                    floor();
                    memo_->viewport()->repaint();
                }));
                continue;
            }
            prepareReference();
            SettleReference();
            f.reference.push_back(Time([&] {
                reference();
                SettleReference();
            }));
            DropReference();
        }
        if (!referencePass_) Screen(f);
        return f;
    }

    // The screen a step left: its units and what Qt alone needs for it.
    void Screen(Figures& f) const {
        f.shown = ShownUnits();
        f.screen = ScreenFloor();
    }

    // Ctrl+V of `pasted`, into an empty box or with all of `under` selected.
    // Its floor: reading the clipboard, two copies of the new text, one of
    // the text it replaces (for undo), one repaint.
    Figures PasteFigures(const QString& pasted, const QString& under, int repetitions) {
        Figures f;
        for (int i = 0; i < repetitions; ++i) {
            QGuiApplication::clipboard()->setText(pasted);
            if (referencePass_) {
                reference_.setPlainText(under);
                reference_.selectAll();
                SettleReference();
                f.reference.push_back(Time([&] {
                    reference_.paste();
                    SettleReference();
                }));
                DropReference();
                continue;
            }
            SetBoth(under);
            memo_->setFocus();
            memo_->selectAll();
            Settle();
            ResetPeak();
            const std::uint64_t laidBefore = memo_->unitsLaidOut();
            f.times.push_back(Time([&] {
                Key(memo_, Qt::Key_V, Qt::ControlModifier);
                Settle();
            }));
            f.laid.push_back(double(memo_->unitsLaidOut() - laidBefore));
            f.peak = std::max(f.peak, Peak());
            f.floor.push_back(Time([&] {
                const QString read = QGuiApplication::clipboard()->text();
                textmodel::Units first(Units(read));
                textmodel::Units second(first);
                textmodel::Units replaced(Units(under));
                memo_->viewport()->repaint();
            }));
        }
        if (!referencePass_) Screen(f);
        QGuiApplication::clipboard()->clear();
        return f;
    }

    Figures CopyFigures(const QString& input, int repetitions) {
        Figures f;
        for (int i = 0; i < repetitions; ++i) {
            QGuiApplication::clipboard()->clear();
            if (referencePass_) {
                reference_.setPlainText(input);
                reference_.moveCursor(QTextCursor::Start);
                f.reference.push_back(Time([&] {
                    reference_.selectAll();
                    reference_.copy();
                }));
                DropReference();
                continue;
            }
            memo_->setCursorPosition(0);
            Settle();
            ResetPeak();
            // The handler as the button's click runs it, without the button's
            // own repaint as it is pressed, which the text has no part in.
            const std::uint64_t laidBefore = memo_->unitsLaidOut();
            f.times.push_back(Time([&] { emit Button("Button_Copy")->clicked(); }));
            f.laid.push_back(double(memo_->unitsLaidOut() - laidBefore));
            f.peak = std::max(f.peak, Peak());
            QGuiApplication::clipboard()->clear();
            f.floor.push_back(Time([&] { QGuiApplication::clipboard()->setText(input); }));
        }
        QGuiApplication::clipboard()->clear();
        return f;
    }

    void Prepare(bool reference) const { reference ? SettleReference() : Settle(); }

    void CaretTo(bool reference, double where) {
        if (reference) {
            QTextCursor caret = reference_.textCursor();
            caret.setPosition(int(where * (reference_.document()->characterCount() - 1)));
            reference_.setTextCursor(caret);
        } else {
            const auto size = double(memo_->model().Size());
            memo_->setCursorPosition(memo_->model().Valid(std::size_t(where * size)));
            // As the stock box's setTextCursor() does: the step starts from
            // the caret on screen, as a user's would.
            memo_->ensureCursorVisible();
        }
    }

    QScrollBar* Bar(bool reference) {
        return reference ? reference_.verticalScrollBar() : memo_->verticalScrollBar();
    }

    QWidget* Box(bool reference) {
        return reference ? static_cast<QWidget*>(&reference_) : static_cast<QWidget*>(memo_);
    }

    // The keys and moves of the goals, in the big text against the same in a
    // 1 KB text, and in the stock text box holding the big text.
    void Steps(const QString& small, const QString& big, int keys) {
        struct Step {
            QString name;
            int count;
            std::function<void(bool reference)> before;  // untimed, before each
            std::function<void(bool reference)> act;
        };
        std::vector<Step> steps;
        const int moves = std::max(5, keys / 3);
        for (const auto& [where, place] :
             {std::pair{0.0, "start"}, std::pair{0.5, "middle"}, std::pair{1.0, "end"}}) {
            // A series starts with the caret at its place; the keys follow on.
            const auto first = [this, where = where](bool r) { CaretTo(r, where); };
            const auto key = [this](Qt::Key k, const QString& text) {
                return [this, k, text](bool r) { Key(Box(r), k, Qt::NoModifier, text); };
            };
            steps.push_back({QStringLiteral("char at %1").arg(QLatin1String(place)), -keys, first,
                             key(Qt::Key_X, QStringLiteral("x"))});
            steps.push_back({QStringLiteral("Backspace at %1").arg(QLatin1String(place)), -keys,
                             first, key(Qt::Key_Backspace, QString())});
            steps.push_back({QStringLiteral("Enter at %1").arg(QLatin1String(place)), -keys, first,
                             key(Qt::Key_Return, QStringLiteral("\r"))});
        }
        const auto toStart = [this](bool r) {
            CaretTo(r, 0.0);
            Bar(r)->setValue(0);
        };
        const auto chord = [this](Qt::Key k, Qt::KeyboardModifiers m) {
            return [this, k, m](bool r) { Key(Box(r), k, m); };
        };
        steps.push_back(
            {QStringLiteral("Ctrl+End"), moves, toStart, chord(Qt::Key_End, Qt::ControlModifier)});
        steps.push_back({QStringLiteral("Ctrl+Home"), moves, [this](bool r) { CaretTo(r, 1.0); },
                         chord(Qt::Key_Home, Qt::ControlModifier)});
        steps.push_back({QStringLiteral("PgDn"), moves, toStart, chord(Qt::Key_PageDown, {})});
        steps.push_back({QStringLiteral("scroll bar to middle"), moves,
                         [this](bool r) { Bar(r)->setValue(0); },
                         [this](bool r) { Bar(r)->setValue(Bar(r)->maximum() / 2); }});
        steps.push_back({QStringLiteral("resize"), moves,
                         [this](bool r) {
                             if (r) {
                                 reference_.resize(711, 553);
                             } else {
                                 form_.resize(721, 696);
                             }
                         },
                         [this](bool r) {
                             if (r) {
                                 reference_.resize(890, 657);
                             } else {
                                 form_.resize(900, 800);
                             }
                         }});

        // A negative count: `before` runs once, ahead of the whole series.
        const auto series = [&](const Step& step, bool reference, Figures* laid = nullptr) {
            std::vector<double> times;
            const int count = std::abs(step.count);
            if (step.count < 0) step.before(reference);
            for (int i = 0; i < count; ++i) {
                if (step.count > 0) step.before(reference);
                Prepare(reference);
                const std::uint64_t laidBefore = memo_->unitsLaidOut();
                times.push_back(Time([&] {
                    step.act(reference);
                    Prepare(reference);
                }));
                if (laid != nullptr) {
                    laid->laid.push_back(double(memo_->unitsLaidOut() - laidBefore));
                }
            }
            if (laid != nullptr) Screen(*laid);
            return times;
        };
        std::vector<Figures> figures(steps.size());
        SetBoth(small);
        memo_->setFocus();
        for (std::size_t i = 0; i < steps.size(); ++i) figures[i].floor = series(steps[i], false);
        SetBoth(big);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            figures[i].times = series(steps[i], false, &figures[i]);
        }
        if (withReference_) {
            reference_.setPlainText(big);
            for (std::size_t i = 0; i < steps.size(); ++i) {
                figures[i].reference = series(steps[i], true);
            }
            DropReference();
        }
        for (std::size_t i = 0; i < steps.size(); ++i) {
            Print(qPrintable(steps[i].name), figures[i], 2.0);
        }
    }

    static void Print(const char* step, const Figures& f, double goal) {
        const double median = Median(f.times);
        const double floor = Median(f.floor);
        std::printf("  %-22s %10.3f %10.3f %7.2f %6.2f %11.3f %8.1f %8.0f %8zu %9.3f %6.2f%s\n",
                    step, median, floor, floor > 0 ? median / floor : 0.0, goal,
                    Median(f.reference), f.peak, Median(f.laid), f.shown, f.screen,
                    f.screen > 0 ? median / f.screen : 0.0,
                    floor > 0 && median / floor > goal ? "  over" : "");
        std::fflush(stdout);
    }

    engine::DefaultRandomSource random_;
    TForm1 form_;
    TextView* memo_ = nullptr;
    QPlainTextEdit reference_;
    PaintCounter* memoPaints_ = nullptr;
    PaintCounter* referencePaints_ = nullptr;
    // ZUDEZAREVOD_BENCH_NO_REFERENCE=1 leaves the stock text box out, for
    // quick runs and profiles.
    const bool withReference_ = qEnvironmentVariableIntValue("ZUDEZAREVOD_BENCH_NO_REFERENCE") == 0;
    bool referencePass_ = false;  // timing the stock text box alone
    const int hostileRepetitions_ =
        std::max(1, qEnvironmentVariableIntValue("ZUDEZAREVOD_HOSTILE_REPETITIONS") != 0
                        ? qEnvironmentVariableIntValue("ZUDEZAREVOD_HOSTILE_REPETITIONS")
                        : 3);
    qsizetype idleKb_ = 0;
};

const TextCase kCases[] = {
    {"10MB-lines", "10 MB of prose in 200,000 lines", 10'000'000, 200'000, 5, 21, false},
    {"1MB-line", "1 MB of prose without a line break", 1'000'000, 1, 7, 21, false},
    {"50MB-paste", "50 MB of prose in 1,000,000 lines, pasted", 50'000'000, 1'000'000, 1, 9, true},
};

const TextCase kQuick[] = {
    {"lines", "tiny text in lines", 2'000, 40, 1, 1, false},
    {"line", "tiny text without a line break", 2'000, 1, 1, 1, false},
    {"paste", "tiny text pasted", 2'000, 40, 1, 1, true},
};

int RunMonkey() {
    const MonkeyOptions options = MonkeyOptions::FromEnvironment();
    std::printf("monkey: %d events, seed %llu (ZUDEZAREVOD_MONKEY_SEED=%llu replays it)\n",
                options.events, static_cast<unsigned long long>(options.seed),
                static_cast<unsigned long long>(options.seed));
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    const MonkeyResult result = RunMonkeyOnWindow(options);
    std::printf("monkey: %s after %d events, %d commands checked, %.1f s\n",
                result.failure.isEmpty() ? "passed" : "FAILED", result.eventsSent,
                result.commandsChecked, double(timer.elapsed()) / 1e3);
    if (!result.failure.isEmpty()) std::printf("  %s\n", qPrintable(result.failure));
    return result.failure.isEmpty() ? 0 : 1;
}

}  // namespace

// The monkey types and pastes units of every script; the fonts that lack a
// script say so once each, which would bury the figures.
QtMessageHandler otherMessages = nullptr;

void QuietAboutMissingScripts(QtMsgType type, const QMessageLogContext& context,
                              const QString& message) {
    if (message.contains(QLatin1String("OpenType support missing"))) return;
    if (otherMessages != nullptr) {
        otherMessages(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
}

int main(int argc, char* argv[]) {
    KeepBigBuffersMapped();  // as the program does, or its memory is not what is measured
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    otherMessages = qInstallMessageHandler(QuietAboutMissingScripts);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = QCoreApplication::arguments();

    if (args.contains(QStringLiteral("--quick"))) {
        Bench bench;
        for (const TextCase& c : kQuick) bench.Run(c);
        return 0;
    }
    if (args.contains(QStringLiteral("--monkey"))) return RunMonkey();
    const qsizetype hostile = args.indexOf(QStringLiteral("--hostile"));
    if (hostile >= 0) {
        const QString name = hostile + 1 < args.size() ? args[hostile + 1] : QString();
        const qsizetype units = qEnvironmentVariableIntValue("ZUDEZAREVOD_HOSTILE_UNITS") > 0
                                    ? qEnvironmentVariableIntValue("ZUDEZAREVOD_HOSTILE_UNITS")
                                    : 1'000'000;
        std::vector<HostileText> all(kHostileTexts.begin(), kHostileTexts.end());
        all.push_back(kEmojiProse);
        if (name.isEmpty()) {
            // One process per text, as for the other texts.
            {
                Bench bench;
                std::printf("flags and emoji families drawn by: %s\n\n",
                            qPrintable(bench.EmojiFaces()));
            }
            int status = 0;
            for (const HostileText& h : all) {
                QProcess process;
                process.setProcessChannelMode(QProcess::ForwardedChannels);
                process.start(QCoreApplication::applicationFilePath(),
                              {QStringLiteral("--hostile"), QString::fromLatin1(h.name)});
                process.waitForFinished(-1);
                if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
                    status = 1;
                }
            }
            return status;
        }
        for (const HostileText& h : all) {
            if (name == QLatin1String(h.name)) {
                Bench bench;
                bench.RunHostile(h, units);
                return 0;
            }
        }
        std::fprintf(stderr, "no hostile text named %s\n", qPrintable(name));
        return 2;
    }
    const qsizetype only = args.indexOf(QStringLiteral("--text"));
    if (only >= 0 && only + 1 < args.size()) {
        for (const TextCase& c : kCases) {
            if (args[only + 1] == QLatin1String(c.name)) {
                Bench bench;
                bench.Run(c);
                return 0;
            }
        }
        std::fprintf(stderr, "no text named %s\n", qPrintable(args[only + 1]));
        return 2;
    }

    // One process per text, then the monkey run in full.
    int status = 0;
    const auto child = [&](const QStringList& childArgs) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QCoreApplication::applicationFilePath(), childArgs);
        process.waitForFinished(-1);
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) status = 1;
    };
    for (const TextCase& c : kCases) child({QStringLiteral("--text"), QString::fromLatin1(c.name)});
    child({QStringLiteral("--monkey")});
    return status;
}

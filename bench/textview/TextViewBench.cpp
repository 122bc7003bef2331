// Times the text view's keys, jumps, scrolling and resizing on texts of
// every size, each step followed by a repaint of the viewport so that
// painting counts, and prints each time with its ratio to the same step on
// a 1 KB text. The goal: no ratio above 2. Times are the processor time of
// the program's thread, so that other work on the machine does not count.
// The 1 KB text fits the view, so a step that moves the view draws nothing
// new there; the 100 KB text, which scrolls, is the one to read those steps
// against.
//
//   textview_bench                  all texts
//   textview_bench --quick          a smaller big text, for a smoke test
//   textview_bench --text N         only the Nth text (0 to 3), for a profiler
//   textview_bench --step WORDS     only the steps whose names hold WORDS
//
// Run the release build (cmake --preset release) offscreen.

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "textview/view/TextView.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#endif

using textview::TextView;

namespace {

// Prose the same on every run: `units` UTF-16 units in `lines` lines joined
// by CR LF (one line: no break at all).
QString MakeProse(qsizetype units, qsizetype lines) {
    static const char16_t* const kWords[] = {
        u"the",     u"of",      u"and",       u"a",       u"to",       u"in",        u"was",
        u"he",      u"that",    u"it",        u"her",     u"his",      u"she",       u"had",
        u"with",    u"for",     u"you",       u"not",     u"on",       u"be",        u"at",
        u"as",      u"said",    u"Mr.",       u"London",  u"letter",   u"river",     u"morning",
        u"never",   u"little",  u"caf\u00E9", u"quiet",   u"across",   u"harbour",   u"1847",
        u"thought", u"between", u"hundred",   u"Tuesday", u"carriage", u"\u00C9lise"};
    std::mt19937 random(20261215);
    QString text;
    text.reserve(units + 16);
    qsizetype line = 0;
    while (text.size() < units) {
        const qsizetype lineEnd = lines <= 1 ? units : (line + 1) * units / lines - 2;
        text += QString::fromUtf16(kWords[random() % std::size(kWords)]);
        if (line + 1 < lines && text.size() >= lineEnd) {
            text.truncate(lineEnd);
            text += u"\r\n";
            ++line;
        } else {
            text += random() % 11 == 0 ? QStringLiteral(". ") : QStringLiteral(" ");
        }
    }
    text.truncate(units);
    return text;
}

// The processor time of this thread: other programs on a busy machine do
// not count, as the wall clock would make them.
double ThreadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Text {
    const char* label;
    qsizetype units;
    qsizetype lines;
};

// One step to time: `prepare` (not timed) puts the view where the step
// starts, `step` is timed with the repaint after it.
struct Step {
    std::string name;
    int repeats;
    std::function<void(TextView&, int)> prepare;
    std::function<void(TextView&, int)> step;
    bool resetText;  // the text is set afresh before the series
};

// One view per text, shown as the window's text box is. Each step runs on
// every text in turn, so that the load of the machine falls on all alike.
class Bench {
public:
    explicit Bench(const std::vector<QString>& texts) : texts_(texts) {
        // One window holds the views side by side, as the program's window
        // holds its text box: moving from one to the next changes the
        // focus, not the active window.
        window_.resize(static_cast<int>(texts_.size()) * 720, 560);
        for (std::size_t t = 0; t < texts_.size(); ++t) {
            auto* view = new TextView(&window_);
            QFont font = view->font();
            font.setPixelSize(18);
            view->setFont(font);
            view->setGeometry(static_cast<int>(t) * 720, 0, 711, 553);  // the window's text box
            view->setText(texts_[t]);
            views_.push_back(view);
        }
        window_.show();
        if (!QTest::qWaitForWindowExposed(&window_)) std::fprintf(stderr, "not exposed\n");
        window_.activateWindow();
        for (TextView* view : views_) view->viewport()->repaint();
    }

    // The median time of a step on each text, in milliseconds.
    std::vector<double> run(const Step& s) {
        std::vector<std::vector<double>> samples(views_.size());
        if (s.resetText) {
            for (std::size_t t = 0; t < views_.size(); ++t) {
                TextView& view = *views_[t];
                view.setText(QString());
                view.setText(texts_[t]);
                view.setCursorPosition(0);
                view.ensureCursorVisible();
                view.viewport()->repaint();
            }
        }
        for (int i = 0; i < s.repeats; ++i) {
            for (std::size_t t = 0; t < views_.size(); ++t) {
                TextView& view = *views_[t];
                view.setFocus();
                if (s.prepare) s.prepare(view, i);
                view.viewport()->repaint();
                const double start = ThreadMilliseconds();
                Collect(true);
                s.step(view, i);
                view.viewport()->repaint();
                Collect(false);
                samples[t].push_back(ThreadMilliseconds() - start);
            }
        }
        std::vector<double> medians;
        for (auto& series : samples) medians.push_back(Median(series));
        return medians;
    }

private:
    // Under callgrind, only the timed steps are counted.
    static void Collect(bool on) {
#if __has_include(<valgrind/callgrind.h>)
        static bool collecting = false;
        if (on != collecting) {
            CALLGRIND_TOGGLE_COLLECT;
            collecting = on;
        }
#else
        Q_UNUSED(on);
#endif
    }

    std::vector<QString> texts_;
    QWidget window_;
    std::vector<TextView*> views_;
};

// The next whole text to hand over, made before the timing starts.
textmodel::Units& Pending() {
    static textmodel::Units units;
    return units;
}

void Key(TextView& view, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(&view, key, modifiers);
}

std::size_t Place(const TextView& view, const char* where) {
    const std::size_t size = view.model().Size();
    if (std::string(where) == "start") return 0;
    if (std::string(where) == "middle") return size / 2;
    return size;
}

std::vector<Step> Steps() {
    constexpr int kKeys = 21;
    constexpr int kJumps = 9;
    std::vector<Step> steps;
    // What the repaint alone costs, for the other figures to be read against.
    steps.push_back({"repaint alone", kKeys, nullptr, [](TextView&, int) {}, false});
    for (const char* where : {"start", "middle", "end"}) {
        // The caret goes to its place once; the keys follow one another,
        // as typing does, and the median leaves out the first key's move.
        const auto place = [where](TextView& view, int i) {
            if (i != 0) return;
            std::size_t at = Place(view, where);
            if (std::string(where) == "start") at = 40;
            view.setCursorPosition(view.model().Valid(at));
            view.ensureCursorVisible();
        };
        steps.push_back({std::string("type at ") + where, kKeys, place,
                         [](TextView& view, int) { Key(view, Qt::Key_X); }, true});
        steps.push_back({std::string("Backspace at ") + where, kKeys, place,
                         [](TextView& view, int) { Key(view, Qt::Key_Backspace); }, true});
        steps.push_back({std::string("Enter at ") + where, kKeys, place,
                         [](TextView& view, int) { Key(view, Qt::Key_Return); }, true});
    }
    steps.push_back({"Ctrl+End", kJumps,
                     [](TextView& view, int) {
                         view.setCursorPosition(0);
                         view.ensureCursorVisible();
                     },
                     [](TextView& view, int) { Key(view, Qt::Key_End, Qt::ControlModifier); },
                     true});
    steps.push_back({"Ctrl+Home", kJumps,
                     [](TextView& view, int) {
                         view.setCursorPosition(view.model().Size());
                         view.ensureCursorVisible();
                     },
                     [](TextView& view, int) { Key(view, Qt::Key_Home, Qt::ControlModifier); },
                     false});
    steps.push_back({"PgDn", kKeys,
                     [](TextView& view, int i) {
                         if (i != 0) return;
                         view.setCursorPosition(0);
                         view.ensureCursorVisible();
                     },
                     [](TextView& view, int) { Key(view, Qt::Key_PageDown); }, false});
    steps.push_back({"scroll bar to the middle", kJumps,
                     [](TextView& view, int) { view.verticalScrollBar()->setValue(0); },
                     [](TextView& view, int) {
                         QScrollBar* bar = view.verticalScrollBar();
                         bar->setValue(bar->maximum() / 2);
                     },
                     false});
    steps.push_back({"wheel", kKeys, nullptr,
                     [](TextView& view, int) {
                         QScrollBar* bar = view.verticalScrollBar();
                         bar->setValue(bar->value() + 3 * bar->singleStep());
                     },
                     false});
    // The window's Copy: everything selected and put on the clipboard,
    // nothing laid out and nothing copied until the text is asked for.
    steps.push_back({"Copy (all, to the clipboard)", kJumps,
                     [](TextView& view, int) { view.setCursorPosition(0); },
                     [](TextView& view, int) { view.copyAll(); }, false});
    // A whole-text command's share in the view: the heights estimated again
    // in one pass, the screen laid out and drawn anew (the text is handed
    // over ready, as the engine hands it over).
    steps.push_back({"whole text replaced", 5,
                     [](TextView& view, int) {
                         textmodel::Units units(view.model().Text());
                         for (char16_t& c : units) {
                             if (c >= u'a' && c <= u'z')
                                 c = static_cast<char16_t>(c - 32);
                             else if (c >= u'A' && c <= u'Z')
                                 c = static_cast<char16_t>(c + 32);
                         }
                         Pending() = std::move(units);
                     },
                     [](TextView& view, int) { view.replaceText(std::move(Pending())); }, false});
    steps.push_back({"resize", kJumps, nullptr,
                     [](TextView& view, int i) { view.resize(i % 2 == 0 ? 650 : 711, 553); },
                     false});
    // The heights of what is not on screen are estimated again for the new
    // width once resizing stops: one pass over the paragraphs, counted here
    // with the resize (the wait itself takes no processor time).
    steps.push_back({"resize, heights redone after", 5, nullptr,
                     [](TextView& view, int i) {
                         view.resize(i % 2 == 0 ? 650 : 711, 553);
                         view.viewport()->repaint();
                         QTest::qWait(300);
                     },
                     false});
    return steps;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    std::vector<Text> texts = {
        {"1 KB", 1'000, 12},
        // Scrolls, unlike the 1 KB text: the steps that move the view have
        // something to compare with at a small size.
        {"100 KB, 1,250 lines", 100'000, 1'250},
        {"1 MB, one line", 1'000'000, 1},
        {"50 MB, 1,000,000 lines", 50'000'000, 1'000'000},
    };
    if (quick) texts = {{"1 KB", 1'000, 12}, {"1 MB, 20,000 lines", 1'000'000, 20'000}};

    std::vector<Step> steps = Steps();
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--step"));
        at >= 0 && at + 1 < args.size()) {
        const std::string words = args[at + 1].toStdString();
        std::erase_if(steps,
                      [&words](const Step& s) { return s.name.find(words) == std::string::npos; });
    }
    if (const qsizetype at = args.indexOf(QStringLiteral("--text"));
        at >= 0 && at + 1 < args.size()) {
        const auto index = static_cast<std::size_t>(args[at + 1].toInt());
        if (index < texts.size()) texts = {texts[0], texts[index]};
    }
    std::vector<QString> made;
    for (const Text& t : texts) made.push_back(MakeProse(t.units, t.lines));
    Bench bench(made);
    made.clear();
    // results[text][step]
    std::vector<std::vector<double>> results(texts.size());
    for (const Step& s : steps) {
        std::fprintf(stderr, "%s...\n", s.name.c_str());
        const std::vector<double> medians = bench.run(s);
        for (std::size_t t = 0; t < texts.size(); ++t) results[t].push_back(medians[t]);
    }

    std::printf("%-30s", "ms (ratio to 1 KB)");
    for (const Text& t : texts) std::printf(" | %-23s", t.label);
    std::printf("\n");
    bool met = true;
    for (std::size_t s = 0; s < steps.size(); ++s) {
        std::printf("%-30s", steps[s].name.c_str());
        const double base = results[0][s];
        for (std::size_t t = 0; t < texts.size(); ++t) {
            const double ms = results[t][s];
            if (t == 0) {
                std::printf(" | %8.3f %14s", ms, "");
            } else {
                const double ratio = ms / std::max(base, 1e-6);
                if (ratio > 2.0) met = false;
                std::printf(" | %8.3f (%6.2fx)%s   ", ms, ratio, ratio > 2.0 ? " !" : "  ");
            }
        }
        std::printf("\n");
    }
    std::printf("%s\n", met ? "every ratio within 2x" : "ratios above 2x are marked !");
    return 0;
}

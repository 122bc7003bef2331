// Times the window's commands end to end on big texts, against the text box
// itself: the floor is the same QPlainTextEdit given the same new text through
// setPlainText(), and for Copy the clipboard call alone. A time runs from the
// click to the text box laid out and painted, and counts the CPU time of the
// one thread all of that happens on, so that other work on the machine blurs
// it less; each command and its floor take turns. Columns:
//
//   median ms, floor ms, ratio   the medians and the command's over the floor's
//   peak MB     the process's peak resident memory while the command ran,
//               above the idle window (which holds the bench's own copies of
//               the texts already, so that only the window's share counts)
//   rest MB     the same once the command is done
//   floor pk    the peak while the floor ran, from the same starting state
//
// Each text runs in a child process of its own, so that what one text leaves
// in the heap does not count against the next.
//
//   window_bench                 every text, then the monkey run in full
//   window_bench --text NAME     one text (1MB-lines, 10MB-lines, 1MB-line, 50MB-paste)
//   window_bench --quick         tiny texts, one repetition: only proves it runs
//   window_bench --monkey        the monkey alone (ZUDEZAREVOD_MONKEY_SEED, _EVENTS apply)
#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string_view>
#include <vector>

#include "EveryOption.h"
#include "Monkey.h"
#include "TextBox.h"
#include "Unit1.h"
#include "engine/Engine.h"

namespace {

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
void ResetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}


struct TextCase {
    const char* name;
    const char* label;
    qsizetype units;
    qsizetype lines;
    int repetitions;
    bool pasted;  // typed in through the clipboard, not set from code
};

class Bench {
public:
    Bench() : random_(20261215), form_(random_) {
        form_.resize(721, 696);
        form_.show();
        memo_ = form_.findChild<TextBox*>(QStringLiteral("Memo_Text"));
        // Random mode with every option on, letters and numbers both.
        for (const char* name :
             {"RadioButton_AlphaNumeric", "RadioButton_Random", "CheckBox_PreventRepeats",
              "CheckBox_LimitCase", "CheckBox_RampChange"}) {
            Button(name)->setChecked(true);
        }
        Settle();
        idleKb_ = StatusKilobytes("VmRSS:");
    }

    void Run(const TextCase& c) {
        // The bench's own copies of the texts exist before the idle window is
        // measured, so that only what the window holds counts against it.
        const QString input = TextBox::Normalised(MakeProse(c.units, c.lines));
        QString wumbled(input.size(), Qt::Uninitialized);
        QString reversed(input.size(), Qt::Uninitialized);
        {
            engine::DefaultRandomSource random(1);
            const std::u16string_view units(reinterpret_cast<const char16_t*>(input.utf16()),
                                            static_cast<std::size_t>(input.size()));
            engine::ChangeCaseInto(units, reinterpret_cast<char16_t*>(wumbled.data()),
                                   kEveryOption, random);
            engine::ReverseTextInto(units, reinterpret_cast<char16_t*>(reversed.data()));
        }
        Settle();
        idleKb_ = StatusKilobytes("VmRSS:");
        const double text = double(input.size()) * 2 / 1e6;
        std::printf("%s: %lld UTF-16 units (%.1f MB) in %lld lines\n", c.label,
                    static_cast<long long>(input.size()), text, static_cast<long long>(c.lines));
        std::printf("  idle window %.1f MB; goals: ratio <= 1.25, peak <= %.0f MB (8 x text)\n",
                    double(idleKb_) / 1e3, 8 * text);
        std::printf("  %-10s %10s %10s %7s %9s %9s %9s\n", "command", "median ms", "floor ms",
                    "ratio", "peak MB", "rest MB", "floor pk");

        if (c.pasted) {
            QGuiApplication::clipboard()->setText(input);
            ResetPeak();
            const double ms = Time([&] {
                memo_->setFocus();
                memo_->paste();
            });
            Print("Paste", {{ms}, {}, Peak(), Rest(), -1});
            QGuiApplication::clipboard()->clear();
        }

        const auto setText = [this](const QString& text) {
            return [this, text] { memo_->setText(text); };
        };
        const auto click = [this](const char* name) {
            return [this, name] { Button(name)->click(); };
        };
        const auto giveFloor = [this](const QString& text) {
            return [this, text] { memo_->QPlainTextEdit::setPlainText(text); };
        };
        const auto undoKey = [this] { Key(Qt::Key_Z, Qt::ControlModifier); };
        const auto redoKey = [this] { Key(Qt::Key_Y, Qt::ControlModifier); };
        const auto steps = [](std::initializer_list<std::function<void()>> list) {
            return [list = std::vector<std::function<void()>>(list)] {
                for (const auto& step : list) step();
            };
        };

        Print("Wumble", Compare(c.repetitions, setText(input), click("Button_Wumble"),
                                setText(input), giveFloor(wumbled)));
        // Unwumble puts back what the Wumble before it saved.
        Print("Unwumble", Compare(c.repetitions, steps({setText(input), click("Button_Wumble")}),
                                  click("Button_Unwumble"), setText(wumbled), giveFloor(input)));
        Print("Reverse", Compare(c.repetitions, setText(input), click("Button_Reverse"),
                                 setText(input), giveFloor(reversed)));
        Print("Ctrl+Z", Compare(c.repetitions, steps({setText(input), click("Button_Wumble")}),
                                undoKey, setText(wumbled), giveFloor(input)));
        Print("Ctrl+Y",
              Compare(c.repetitions, steps({setText(input), click("Button_Wumble"), undoKey}),
                      redoKey, setText(input), giveFloor(wumbled)));

        // Copy against the clipboard call alone, given the same text: the
        // handler alone, then with the window painted after it.
        memo_->setText(input);
        const auto deselect = [&] { memo_->moveCursor(QTextCursor::Start); };
        const auto clear = [] { QGuiApplication::clipboard()->clear(); };
        const auto clipboard = [&] { QGuiApplication::clipboard()->setText(input); };
        for (const bool painted : {false, true}) {
            Print(painted ? "Copy+paint" : "Copy",
                  Compare(c.repetitions, steps({deselect, clear}), click("Button_Copy"), clear,
                          clipboard, painted));
        }
        clear();
        std::printf("\n");
        std::fflush(stdout);
    }

private:
    QAbstractButton* Button(const char* name) const {
        return form_.findChild<QAbstractButton*>(QString::fromLatin1(name));
    }

    // As the keyboard sends it to the text box.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers) const {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(memo_, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(memo_, &release);
    }

    // "Laid out" for a QPlainTextEdit: every pending event handled, the
    // document's size known and the visible part of the text laid out and
    // painted, which is when the user sees the new text.
    void Settle() const {
        QCoreApplication::processEvents();
        memo_->document()->documentLayout()->documentSize();
        memo_->viewport()->repaint();
    }

    struct Comparison {
        std::vector<double> times;
        std::vector<double> floor;
        double peak = 0;       // MB above the idle window, while the command ran
        double rest = 0;       // MB above the idle window, once it was done
        double floorPeak = 0;  // the same for the floor
    };

    // Runs the command and its floor in turn, each from its own starting
    // state, so that a slow spell of the machine hits both alike.
    Comparison Compare(int repetitions, const std::function<void()>& prepare,
                       const std::function<void()>& act, const std::function<void()>& prepareFloor,
                       const std::function<void()>& floor, bool settled = true) const {
        Comparison result;
        for (int i = 0; i < repetitions; ++i) {
            prepare();
            Settle();
            ResetPeak();
            result.times.push_back(Time(act, settled));
            result.peak = std::max(result.peak, Peak());
            result.rest = std::max(result.rest, Rest());
            prepareFloor();
            Settle();
            ResetPeak();
            result.floor.push_back(Time(floor, settled));
            result.floorPeak = std::max(result.floorPeak, Peak());
        }
        return result;
    }

    // The time from the call to the text box laid out and painted: the CPU
    // time of this thread, which is where all of it happens, so that other
    // processes on the machine do not blur the figures.
    double Time(const std::function<void()>& act, bool settled = true) const {
        const double start = ThreadMilliseconds();
        act();
        if (settled) Settle();
        return ThreadMilliseconds() - start;
    }

    static double ThreadMilliseconds() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }

    [[nodiscard]] double Peak() const { return double(StatusKilobytes("VmHWM:") - idleKb_) / 1e3; }
    [[nodiscard]] double Rest() const { return double(StatusKilobytes("VmRSS:") - idleKb_) / 1e3; }

    static void Print(const char* command, const Comparison& c) {
        const double median = Median(c.times);
        std::printf("  %-10s %10.3f", command, median);
        if (c.floor.empty()) {
            std::printf(" %10s %7s", "-", "-");
        } else {
            const double floor = Median(c.floor);
            std::printf(" %10.3f %7.2f", floor, median / floor);
        }
        std::printf(" %9.1f %9.1f", c.peak, c.rest);
        if (!c.floor.empty()) std::printf(" %9.1f", c.floorPeak);
        std::printf("\n");
    }

    engine::DefaultRandomSource random_;
    TForm1 form_;
    TextBox* memo_ = nullptr;
    qsizetype idleKb_ = 0;
};

const TextCase kCases[] = {
    {"1MB-lines", "1 MB of prose in 20,000 lines", 1'000'000, 20'000, 31, false},
    {"10MB-lines", "10 MB of prose in 200,000 lines", 10'000'000, 200'000, 7, false},
    {"1MB-line", "1 MB of prose without a line break", 1'000'000, 1, 7, false},
    {"50MB-paste", "50 MB of prose in 1,000,000 lines, pasted", 50'000'000, 1'000'000, 1, true},
};

const TextCase kQuick[] = {
    {"lines", "tiny text in lines", 2'000, 40, 1, false},
    {"line", "tiny text without a line break", 2'000, 1, 1, false},
    {"paste", "tiny text pasted", 2'000, 40, 1, true},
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

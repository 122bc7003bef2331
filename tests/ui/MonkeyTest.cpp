#include <QApplication>
#include <QTest>

#include "Monkey.h"

// Random events by the thousand on the real window, with what every command
// promises checked right after it. The seed is printed; setting
// ZUDEZAREVOD_MONKEY_SEED to it sends the same events again.
class MonkeyTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void randomEventsKeepEveryPromise();
};

void MonkeyTest::randomEventsKeepEveryPromise() {
    const MonkeyOptions options = MonkeyOptions::FromEnvironment();
    qInfo("seed %llu, %d events (ZUDEZAREVOD_MONKEY_SEED, ZUDEZAREVOD_MONKEY_EVENTS)",
          static_cast<unsigned long long>(options.seed), options.events);
    const MonkeyResult result = RunMonkeyOnWindow(options);
    qInfo("%d events sent, %d commands checked", result.eventsSent, result.commandsChecked);
    QVERIFY2(result.failure.isEmpty(), qPrintable(result.failure));
    QCOMPARE(result.eventsSent, options.events);
}

QTEST_MAIN(MonkeyTest)
#include "MonkeyTest.moc"

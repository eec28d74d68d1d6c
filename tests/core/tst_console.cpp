// Printed lines from several threads at once: each line reaches the sink whole, one after another.

#include "console.h"

#include <QtTest>

#include <string>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

class TestConsole : public QObject {
    Q_OBJECT
private slots:
    void lines_from_threads_stay_whole_data();
    void lines_from_threads_stay_whole();
};

void TestConsole::lines_from_threads_stay_whole_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("length");

    QTest::newRow("two threads, long lines") << 2 << 200 << 400;
    QTest::newRow("eight threads, short lines") << 8 << 500 << 12;
}

void TestConsole::lines_from_threads_stay_whole()
{
    QFETCH(int, threads);
    QFETCH(int, lines);
    QFETCH(int, length);

    // A sink that takes a line a character at a time, letting other threads run in between: unless the
    // calls are serialised, lines printed at once come out mixed, or the text itself is damaged.
    std::string received;
    const LineSink previous = set_line_sink([&received](const QString &line) {
        for (const QChar c : line) {
            received += char(c.unicode());
            std::this_thread::yield();
        }
        received += '\n';
    });
    const auto line_of = [length](int thread, int line) {
        const QString head = u"%1:%2:"_s.arg(thread).arg(line);
        return head + QString(length - head.size(), QChar(u'a' + thread % 26));
    };
    std::vector<std::thread> printing;
    for (int t = 0; t < threads; ++t) {
        printing.emplace_back([&, t] {
            for (int l = 0; l < lines; ++l)
                print_line(line_of(t, l));
        });
    }
    for (std::thread &thread : printing)
        thread.join();
    set_line_sink(previous);

    // Every line once, whole, and each thread's lines in the order it printed them.
    std::vector<int> next(size_t(threads), 0);
    const QStringList got = QString::fromStdString(received).split(u'\n');
    QCOMPARE(got.size(), threads * lines + 1);
    QCOMPARE(got.last(), QString());
    for (qsizetype i = 0; i + 1 < got.size(); ++i) {
        const QString &line = got[i];
        const int thread = line.section(u':', 0, 0).toInt();
        QVERIFY2(thread >= 0 && thread < threads, qPrintable(line));
        QCOMPARE(line, line_of(thread, next[size_t(thread)]++));
    }
}

QTEST_GUILESS_MAIN(TestConsole)
#include "tst_console.moc"

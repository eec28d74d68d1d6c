// Opening and closing a large table again and again must not pile copies of it up: a closed document
// keeps its own table without a copy, a reopen drops it before reading the file anew, and freed memory
// goes back to the system.

#include "window_fixture.h"

#include <QFile>
#include <QTabWidget>

using namespace Qt::StringLiterals;

namespace {

/** The process's resident size in kB, from its status file; 0 when it cannot be read. */
qint64 resident_kb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

/** A table of `rows` rows of ids, whole numbers, reals and texts, about 60 bytes a row. */
QByteArray large_table(int rows)
{
    QByteArray bytes = "id\tlvl\tdmg\tname\tkind\tnote\tcost\tflag\n";
    bytes.reserve(qsizetype(rows) * 64);
    for (int r = 0; r < rows; ++r) {
        bytes += QByteArray::number(r) + '\t' + QByteArray::number(r % 97) + '\t' +
                 QByteArray::number(r * 0.25, 'f', 2) + "\tname" + QByteArray::number(r % 5000) + "\tfire\t" +
                 (r % 10 == 0 ? QByteArray("rare") : QByteArray()) + '\t' + QByteArray::number(r * 3) +
                 "\t1\n";
    }
    return bytes;
}

} // namespace

class TestMemoryAfterClose : public QObject {
    Q_OBJECT
private slots:
    void reopening_holds_one_copy();
};

void TestMemoryAfterClose::reopening_holds_one_copy()
{
    fail_on_qt_warnings();
    WindowFixture fixture;
    fixture.enter();
    EditorWindow &w = fixture.make_window();
    const QString path = fixture.dir->write(u"big.txt"_s, large_table(300'000));

    QList<qint64> after_open;
    for (int round = 0; round < 3; ++round) {
        w._load_file_path(path);
        QCOMPARE(w.editorTabs->count(), 1);
        after_open.append(resident_kb());
        w.on_tab_close(0);
        QCOMPARE(w.editorTabs->count(), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    qInfo() << "resident kB after each open:" << after_open;
    QVERIFY(after_open.first() > 0);
    for (qsizetype round = 1; round < after_open.size(); ++round)
        QVERIFY2(after_open[round] <= after_open.first() * 13 / 10,
                 qPrintable(u"open %1: %2 kB, first open %3 kB"_s.arg(round + 1)
                                .arg(after_open[round])
                                .arg(after_open.first())));
}

QTEST_MAIN(TestMemoryAfterClose)
#include "tst_memory_after_close.moc"

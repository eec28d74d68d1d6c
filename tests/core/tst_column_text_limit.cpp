// A column's text stays within what its 32-bit offsets address. The tests lower the limit to a few bytes:
// appends, cell writes and bulk writes beyond it are refused with ColumnTextTooLong and change nothing,
// reading a file beyond it fails like any other read, and an append that runs out of memory leaves the
// column as it was.

#include "file_parser.h"
#include "table_column.h"
#include "table_data.h"
#include "test_support.h"

#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>

using namespace Qt::StringLiterals;

namespace {

// This program's operator new fails once on demand: armed with n, the allocation after the next n fails.
std::atomic<long> allocations_before_failure{-1};

} // namespace

void *operator new(size_t size)
{
    if (allocations_before_failure.load(std::memory_order_relaxed) >= 0 &&
        allocations_before_failure.fetch_sub(1) == 0)
        throw std::bad_alloc();
    if (void *memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void *memory) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, size_t) noexcept
{
    std::free(memory);
}

namespace {

constexpr size_t kTestLimit = 64;

// The limit lowered while it lives.
class LoweredLimit {
public:
    explicit LoweredLimit(size_t bytes) : previous_(set_column_text_limit(bytes)) {}
    ~LoweredLimit() { set_column_text_limit(previous_); }
    LoweredLimit(const LoweredLimit &) = delete;
    LoweredLimit &operator=(const LoweredLimit &) = delete;

private:
    size_t previous_;
};

// A text column of six ten-byte texts, 60 bytes, 4 short of the test limit, then `missing` cells
// without a value.
TableColumn sixty_bytes(int missing = 0)
{
    TableColumn column(ColumnKind::Text);
    for (int i = 0; i < 6; ++i)
        column.append_utf8(QByteArray::number(i).repeated(10).toStdString());
    for (int i = 0; i < missing; ++i)
        column.append(Missing{});
    return column;
}

// Whether the column is exactly as `before`: its cells, and the buffer holding its texts.
void compare_columns(const TableColumn &column, const TableColumn &before)
{
    QCOMPARE(column.size(), before.size());
    QVERIFY(column == before);
    QCOMPARE(column.has_irregular_cells(), before.has_irregular_cells());
    QCOMPARE(column.kind(), before.kind());
    if (column.kind() == ColumnKind::Text)
        QCOMPARE(column.utf8_buffer(), before.utf8_buffer());
}

using Change = std::function<void(TableColumn &)>;

// The changes a test can make, by name, and the text each leaves in cell `row` when accepted.
struct NamedChange {
    Change change;
    qsizetype row;
    CellValue value;
};

NamedChange named_change(const QString &name, int bytes)
{
    const QString ascii(bytes, u'x');
    const QString accented(bytes / 2, u'é'); // two bytes each in UTF-8
    if (name == u"append utf8")
        return {[=](TableColumn &c) { c.append_utf8(std::string(size_t(bytes), 'x')); }, 6, ascii};
    if (name == u"append text")
        return {[=](TableColumn &c) { c.append_text(ascii); }, 6, ascii};
    if (name == u"append accented text")
        return {[=](TableColumn &c) { c.append_text(accented); }, 6, accented};
    if (name == u"append value")
        return {[=](TableColumn &c) { c.append(CellValue(ascii)); }, 6, ascii};
    if (name == u"append column")
        return {[=](TableColumn &c) {
                    TableColumn tail(ColumnKind::Text);
                    tail.append_text(ascii);
                    c.append_column(std::move(tail));
                },
                6, ascii};
    if (name == u"write cell") // replaces ten bytes
        return {[=](TableColumn &c) { c.set(2, ascii); }, 2, ascii};
    if (name == u"write few cells") // few for the column's size; each replaces ten bytes
        return {[=](TableColumn &c) {
                    TextWrites writes;
                    writes.add(1, u"yyyyyyyyyy"_s);
                    writes.add(2, ascii);
                    c.set_texts(writes);
                },
                2, ascii};
    if (name == u"write many cells") // in one pass over the buffer
        return {[=](TableColumn &c) {
                    TextWrites writes;
                    for (int row = 0; row < 6; ++row)
                        writes.add(row, row == 2 ? ascii : u"zzzzzzzzzz"_s);
                    c.set_texts(writes);
                },
                2, ascii};
    return {};
}

} // namespace

class TestColumnTextLimit : public QObject {
    Q_OBJECT
private slots:
    void changes_beyond_the_limit_are_refused_data();
    void changes_beyond_the_limit_are_refused();
    void texts_waiting_in_the_side_table_count();
    void reading_beyond_the_limit_fails();
    void appends_undone_when_memory_runs_out_data();
    void appends_undone_when_memory_runs_out();
};

void TestColumnTextLimit::changes_beyond_the_limit_are_refused_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("refused");

    // The column holds 60 bytes; the limit is 64.
    for (const QString &name : {u"append utf8"_s, u"append text"_s, u"append accented text"_s,
                                u"append value"_s, u"append column"_s}) {
        QTest::addRow("%s, up to the limit", qPrintable(name)) << name << 4 << false;
        QTest::addRow("%s, beyond it", qPrintable(name)) << name << 6 << true;
    }
    // Writing a cell replaces its ten bytes.
    for (const QString &name : {u"write cell"_s, u"write few cells"_s, u"write many cells"_s}) {
        QTest::addRow("%s, up to the limit", qPrintable(name)) << name << 14 << false;
        QTest::addRow("%s, beyond it", qPrintable(name)) << name << 15 << true;
    }
}

void TestColumnTextLimit::changes_beyond_the_limit_are_refused()
{
    QFETCH(QString, change);
    QFETCH(int, bytes);
    QFETCH(bool, refused);

    const LoweredLimit limit(kTestLimit);
    // Writes into a column of many cells are made one at a time where they surely fit: where they may
    // not, the first would be made before the second is refused.
    TableColumn column = sixty_bytes(change == u"write few cells" ? 50 : 0);
    const TableColumn before = column;
    const NamedChange named = named_change(change, bytes);
    QVERIFY(named.change);
    if (!refused) {
        named.change(column);
        QCOMPARE(column.value(named.row), named.value);
        if (change.startsWith(u"append"_s))
            QCOMPARE(column.size(), before.size() + 1);
        return;
    }
    try {
        named.change(column);
        QFAIL("the change was made");
    } catch (const ColumnTextTooLong &e) {
        QCOMPARE(QByteArray(e.what()), QByteArray("a column's text cannot exceed 4 GiB"));
    }
    compare_columns(column, before);
}

// Texts written into a text column wait beside its buffer; they count against the limit from the moment
// they are written, and clearing a cell gives its room back.
void TestColumnTextLimit::texts_waiting_in_the_side_table_count()
{
    const LoweredLimit limit(kTestLimit);
    TableColumn column = sixty_bytes();
    column.set(0, u"aaaaaaaaaaaa"_s); // 62 bytes once folded in
    column.set(1, u"bbbbbbbbbbbb"_s); // 64
    const TableColumn full = column;
    QVERIFY_THROWS_EXCEPTION(ColumnTextTooLong, column.set(2, u"ccccccccccc"_s));
    compare_columns(column, full);
    QVERIFY_THROWS_EXCEPTION(ColumnTextTooLong, column.append_utf8("d"));
    compare_columns(column, full);

    column.set(3, Missing{});                 // 54
    column.set(2, u"cccccccccccccccccccc"_s); // 64
    QCOMPARE(column.value(0), CellValue(u"aaaaaaaaaaaa"_s));
    QCOMPARE(column.value(1), CellValue(u"bbbbbbbbbbbb"_s));
    QCOMPARE(column.value(2), CellValue(u"cccccccccccccccccccc"_s));
    QCOMPARE(column.value(3), CellValue(Missing{}));
    QCOMPARE(column.value(5), CellValue(u"5555555555"_s));
}

void TestColumnTextLimit::reading_beyond_the_limit_fails()
{
    const LoweredLimit limit(kTestLimit);
    ScratchDir dir;
    // Column "b" holds 66 bytes of text; column "a" and the header stay within the limit.
    QByteArray bytes("a\tb\r\n");
    for (int row = 0; row < 6; ++row)
        bytes += "1\t" + QByteArray(11, char('a' + row)) + "\r\n";
    const QString path = dir.write(u"wide.txt"_s, bytes);
    CapturedLines lines;
    QString failure;
    QVERIFY(!read_txt_file(path, nullptr, ReadCells::Values, &failure));
    QCOMPARE(failure, u"a column's text cannot exceed 4 GiB"_s);
    QCOMPARE(lines.lines(), QStringList{u"An error occurred: a column's text cannot exceed 4 GiB"_s});

    const LoweredLimit roomier(66);
    QVERIFY(read_txt_file(path));
}

void TestColumnTextLimit::appends_undone_when_memory_runs_out_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("change");

    const int text = int(ColumnKind::Text);
    const int whole = int(ColumnKind::Int);
    QTest::newRow("a text") << text << u"append text"_s;
    QTest::newRow("a text, to a column with a cell without value") << text << u"append text after missing"_s;
    QTest::newRow("no value, the first") << text << u"append missing"_s;
    QTest::newRow("a whole number") << whole << u"append whole"_s;
    QTest::newRow("a whole number, after a cell without value") << whole << u"append whole after missing"_s;
    QTest::newRow("a text into a number column") << whole << u"append text value"_s;
    QTest::newRow("a column with cells of other kinds") << whole << u"append column"_s;
    QTest::newRow("a column of texts") << text << u"append column"_s;
}

void TestColumnTextLimit::appends_undone_when_memory_runs_out()
{
    QFETCH(int, kind);
    QFETCH(QString, change);

    // A column whose buffers are full to their capacity, so that the append must take memory: 64 cells,
    // or 128 with the last one without a value.
    const bool after_missing = change.endsWith(u"after missing"_s);
    TableColumn column{ColumnKind(kind)};
    for (int row = 0; row < (after_missing ? 127 : 64); ++row) {
        if (kind == int(ColumnKind::Text))
            column.append_text(u"text %1"_s.arg(row));
        else
            column.append_whole(row);
    }
    if (after_missing)
        column.append(Missing{});
    const auto append = [&](TableColumn &c) {
        if (change.startsWith(u"append text"_s) && change != u"append text value")
            c.append_text(u"a longer text than the others"_s);
        else if (change == u"append missing")
            c.append(Missing{});
        else if (change.startsWith(u"append whole"_s))
            c.append_whole(-5);
        else if (change == u"append text value")
            c.append(CellValue(u"seven"_s));
        else if (change == u"append column") {
            TableColumn tail{ColumnKind(kind)};
            for (int row = 0; row < 40; ++row) {
                if (kind == int(ColumnKind::Text))
                    tail.append_text(u"tail %1"_s.arg(row));
                else
                    tail.append(row % 3 == 0 ? CellValue(u"t%1"_s.arg(row)) : CellValue(qint64(row)));
            }
            tail.append(Missing{});
            c.append_column(std::move(tail));
        }
    };
    TableColumn expected = column;
    append(expected);

    // Every allocation the append makes fails in turn, until one append goes through.
    int failures = 0;
    for (long allowed = 0;; ++allowed) {
        const TableColumn before = column;
        bool failed = false;
        allocations_before_failure = allowed;
        try {
            append(column);
        } catch (const std::bad_alloc &) {
            failed = true;
        }
        allocations_before_failure = -1;
        if (!failed)
            break;
        ++failures;
        compare_columns(column, before);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(allowed < 100000, "the append never went through");
    }
    QVERIFY(failures > 0);
    compare_columns(column, expected);
}

QTEST_GUILESS_MAIN(TestColumnTextLimit)
#include "tst_column_text_limit.moc"

// Column kinds and cell texts of many random columns, checked against a deliberately plain model of the
// four kind rules and the cell text rule written here, apart from the reader: a column the reader takes
// for the wrong kind shows (and saves) other texts than its file held.

#include "file_parser.h"

#include <QRandomGenerator>
#include <QtTest>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The alphabet the columns are drawn from, in families so that pure columns of each kind are common.
const std::vector<std::vector<std::string>> kFieldFamilies = {
    {"0", "7", "-0", "+5", " 7 ", "01", "-42", " 3", "12 "},
    {"9223372036854775807", "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
     "18446744073709551615", "18446744073709551616", "123456789012345678901234", "-00"},
    {"1.5", "-2.25", ".5", "2.", "1e3", "1E-7", "0.00001", "+3.0", " 2.5 ", "1e400", "-1e-400", "0.1",
     "123456.789"},
    {"inf", "-Infinity", "INF", "+inf", " infinity "},
    {"True", "TRUE", "true", "False", "FALSE", "false"},
    {"tRUE", "yes", "1_0", "nan", "abc", "1.50x", "", "  ", "- 1", "1e", "e5", "0x10", "+"},
};

// --- The model: the four rules as regular expressions over the field as it stands. ---

const std::regex kWhole(R"(^ *[+-]?[0-9]+ *$)");
// The exponent belongs to the digit branch alone, so "1e3" and ".5" match while "1e", "e5" and
// "nan" do not. Whole numbers match too, which is why model_column tries kWhole first and why a
// column of "7" and "1.5" counts as real. The icase flag covers the exponent letter as well as
// spellings such as "INF".
const std::regex kReal(R"(^ *[+-]?((([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?)|inf|infinity) *$)",
                       std::regex::icase);

// Exactly six spellings count, compared without stripping spaces or folding case, so a single
// "tRUE" makes a column of truth words a text column.
bool is_truth(const std::string &field)
{
    return field == "True" || field == "TRUE" || field == "true" || field == "False" || field == "FALSE" ||
           field == "false";
}

std::string strip(const std::string &field)
{
    const size_t begin = field.find_first_not_of(' ');
    // For an empty field or one of spaces only, the substr below would be given npos as its start
    // and throw std::out_of_range.
    if (begin == std::string::npos)
        return {};
    return field.substr(begin, field.find_last_not_of(' ') - begin + 1);
}

// A whole-number field as an exact integer in 128 bits, magnitude capped far above 2^64.
__int128 whole_value(const std::string &field)
{
    // The field must already match kWhole: the stripped text then holds at least one digit, and
    // text[0] is a sign or a digit.
    const std::string text = strip(field);
    const bool negative = text[0] == '-';
    __int128 magnitude = 0;
    for (char c : text) {
        // The sign is skipped here. The magnitude is cut back to 2^100 after each digit, so the
        // next step stays below 2^104 and cannot overflow, while a capped value still lies outside
        // both 64-bit ranges.
        if (c >= '0' && c <= '9')
            magnitude = std::min<__int128>(magnitude * 10 + (c - '0'), __int128(1) << 100);
    }
    return negative ? -magnitude : magnitude;
}

std::string int128_text(__int128 value)
{
    // The loop below produces no digits for zero, so zero needs its own text. This also turns "-0"
    // and "-00" into "0".
    if (value == 0)
        return "0";
    std::string digits;
    const bool negative = value < 0;
    // Digits come off the low end and go in at the front: -42 gives "2", then "42", then "-42".
    // Negating cannot overflow for results of whole_value, which stay within 2^100 of zero.
    for (__int128 v = negative ? -value : value; v > 0; v /= 10)
        digits.insert(digits.begin(), char('0' + int(v % 10)));
    return negative ? "-" + digits : digits;
}

// Exponents out of range give no error: "1e400" becomes infinity, which real_text shows as "inf"
// and text_cell leaves as typed.
double real_value(const std::string &field)
{
    return std::strtod(strip(field).c_str(), nullptr); // strtod reads "inf" and "infinity" in any case
}

std::string real_text(double value)
{
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // Whole values are written without point or exponent, so "2." shows as "2" and "1e3" as
    // "1000".
    if (value == std::floor(value)) {
        // The largest double has 309 digits before the point, which fits here together with a sign
        // and the terminator.
        char buffer[400];
        // Negative zero compares equal to 0 and is replaced by 0.0, since "%.0f" would print it as
        // "-0".
        std::snprintf(buffer, sizeof buffer, "%.0f", value == 0 ? 0.0 : value);
        return buffer;
    }
    char buffer[64];
    // Without a precision, to_chars writes the shortest digits that read back as the same double.
    // From 0.0001 up they stand in fixed notation, so 0.1 gives "0.1"; below that the exponent
    // form is used, so 0.00001 gives "1e-05".
    const auto format = std::fabs(value) >= 0.0001 ? std::chars_format::fixed : std::chars_format::scientific;
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, format).ptr);
}

// A text cell: shown as a number when the whole field reads as one, else as it stands.
std::string text_cell(const std::string &field)
{
    const std::string text = strip(field);
    std::string plain = text; // a single underscore between two digits is allowed
    // The bounds leave a neighbour on both sides of i. "1_0" becomes "10", while "1__0" keeps both
    // underscores because neither stands between two digits.
    for (size_t i = 1; i + 1 < plain.size(); ++i) {
        if (plain[i] == '_' && std::isdigit(uchar(plain[i - 1])) && std::isdigit(uchar(plain[i + 1])))
            plain.erase(i, 1);
    }
    // Whole numbers are handled before reals because a double would round long ones:
    // 123456789012345678901234 keeps its digits only as a 128-bit integer.
    if (std::regex_match(plain, kWhole))
        return int128_text(whole_value(plain)); // every digit kept
    if (!std::regex_match(plain, kReal))
        return field;
    // Only real numbers with a whole value are rewritten, such as "1e3" to "1000". Fractions and
    // infinities return the field itself, spaces included, so " 2.5 " keeps its spaces in a text
    // column.
    const double value = real_value(plain);
    if (std::isinf(value) || value != std::floor(value))
        return field;
    return real_text(value);
}

struct ModelColumn {
    QString kind;
    QStringList texts;
};

// Picks the kind from the whole column, then derives every text by that kind's rule. The order
// matters: whole numbers also satisfy the real rule, so they are tested first. One field that
// breaks a rule moves the entire column on to a later one.
ModelColumn model_column(const std::vector<std::string> &fields)
{
    const auto all = [&](auto predicate) { return std::all_of(fields.begin(), fields.end(), predicate); };
    ModelColumn column;
    const auto texts = [&](auto text_of) {
        for (const std::string &field : fields)
            column.texts.append(QString::fromStdString(text_of(field)));
    };
    if (all([](const std::string &f) { return std::regex_match(f, kWhole); })) {
        // The int range is tried before the uint range, so small non-negative columns are int.
        // 9223372036854775808 beside 7 gives uint, but beside -42 it fits neither range and the
        // column becomes text.
        const __int128 int64_min = -(__int128(1) << 63), int64_max = (__int128(1) << 63) - 1;
        const __int128 uint64_max = (__int128(1) << 64) - 1;
        if (all([&](const std::string &f) {
                return whole_value(f) >= int64_min && whole_value(f) <= int64_max;
            }))
            column.kind = u"int"_s;
        else if (all([&](const std::string &f) {
                     return whole_value(f) >= 0 && whole_value(f) <= uint64_max;
                 }))
            column.kind = u"uint"_s;
        else
            column.kind = u"text"_s;
        // Whole numbers that fit neither range drop out of the chain to the text case at the end.
        // They never reach the float branch, where they would lose digits.
        if (column.kind != u"text"_s) {
            texts([](const std::string &f) { return int128_text(whole_value(f)); });
            return column;
        }
    } else if (all([](const std::string &f) { return std::regex_match(f, kReal); })) {
        column.kind = u"float"_s;
        texts([](const std::string &f) { return real_text(real_value(f)); });
        return column;
    } else if (all(is_truth)) {
        column.kind = u"bool"_s;
        // The first letter is enough to tell the value, because is_truth has already accepted each
        // field.
        texts([](const std::string &f) { return f[0] == 'T' || f[0] == 't' ? "1" : "0"; });
        return column;
    }
    column.kind = u"text"_s;
    texts(text_cell);
    return column;
}

// The same family can be drawn twice, which leaves the column pure. The results depend on the
// order of the calls to random, so adding or moving a draw changes all later columns of a seeded
// run.
std::vector<std::string> random_column(QRandomGenerator &random, int rows)
{
    // One to three families per column: mostly pure columns, often mixed ones.
    std::vector<const std::vector<std::string> *> families;
    for (int i = 0, n = 1 + int(random.bounded(3)); i < n; ++i)
        families.push_back(&kFieldFamilies[random.bounded(int(kFieldFamilies.size()))]);
    std::vector<std::string> fields;
    for (int r = 0; r < rows; ++r) {
        const std::vector<std::string> &family = *families[random.bounded(int(families.size()))];
        fields.push_back(family[random.bounded(int(family.size()))]);
    }
    return fields;
}

// The quotes make empty fields and outer spaces visible in a failure message.
QString describe(const std::vector<std::string> &fields)
{
    QStringList quoted;
    for (const std::string &field : fields)
        quoted.append(u'"' + QString::fromStdString(field) + u'"');
    return quoted.join(u", "_s);
}

} // namespace

class TestColumnKinds : public QObject {
    Q_OBJECT
private slots:
    void truth_words_after_whole_numbers_are_text_data();
    void truth_words_after_whole_numbers_are_text();
    void random_columns_follow_the_rules();
};

void TestColumnKinds::truth_words_after_whole_numbers_are_text_data()
{
    // Each first column mixes a truth word with a whole number, in both orders and beyond the
    // signed range. Neither rule covers the mix, so the words must stay words and not turn into
    // "1" or "0".
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("whole then false")
        << QByteArray("a\tb\r\n7\tx\r\nfalse\ty\r\n") << QStringList{u"7"_s, u"false"_s};
    QTest::newRow("true then whole") << QByteArray("a\tb\r\ntrue\tx\r\n-3\ty\r\n")
                                     << QStringList{u"true"_s, u"-3"_s};
    QTest::newRow("big whole then TRUE") << QByteArray("a\tb\r\n18446744073709551615\tx\r\nTRUE\ty\r\n")
                                         << QStringList{u"18446744073709551615"_s, u"TRUE"_s};
}

void TestColumnKinds::truth_words_after_whole_numbers_are_text()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, shown);
    const ParseResult result = parse_table_bytes(content);
    // Stops the test before the result is dereferenced when parsing failed.
    QVERIFY(result.table);
    const TableData &table = result.table->table;
    QCOMPARE(column_kind(table, 0), ColumnKind::Text);
    QStringList texts;
    for (qsizetype r = 0; r < table.row_count(); ++r)
        texts.append(cell_text(table.cell(r, 0)));
    QCOMPARE(texts, shown);
    // What an unedited save writes is what the file held.
    QCOMPARE(*encode_table(table).bytes, content);
}

void TestColumnKinds::random_columns_follow_the_rules()
{
    // The fixed seed draws the same tables on each run, so a failure can be repeated.
    QRandomGenerator random(20261215);
    constexpr int kTables = 8000;
    constexpr int kColumns = 8; // at least two, so that a row of spaces is never a blank line
    for (int t = 0; t < kTables; ++t) {
        const int rows = 1 + int(random.bounded(6));
        std::vector<std::vector<std::string>> columns;
        for (int c = 0; c < kColumns; ++c)
            columns.push_back(random_column(random, rows));

        QByteArray content;
        for (int c = 0; c < kColumns; ++c)
            content += (c ? "\tc" : "c") + QByteArray::number(c);
        content += "\n";
        // The fields can be joined as they are because no family contains a tab, a quote or a line
        // break.
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < kColumns; ++c)
                content += (c ? "\t" : "") + QByteArray::fromStdString(columns[size_t(c)][size_t(r)]);
            content += "\n";
        }

        const ParseResult result = parse_table_bytes(content);
        QVERIFY2(result.table, qPrintable(result.error));
        const TableData &table = result.table->table;
        // The loops below read cells by the model's row numbers, so the counts have to agree
        // first.
        QCOMPARE(table.row_count(), rows);
        for (int c = 0; c < kColumns; ++c) {
            const ModelColumn expected = model_column(columns[size_t(c)]);
            QStringList texts;
            for (int r = 0; r < rows; ++r)
                texts.append(cell_text(table.cell(r, c)));
            const QString kind = column_kind_name(*column_kind(table, c));
            const QByteArray where = describe(columns[size_t(c)]).toUtf8();
            // The kind is checked before the texts, so that a wrong kind is reported as such and
            // not through the texts that follow from it.
            QVERIFY2(kind == expected.kind,
                     where + " read as " + kind.toUtf8() + ", not " + expected.kind.toUtf8());
            QVERIFY2(texts == expected.texts, where + " shows " + texts.join(u" | "_s).toUtf8() + ", not " +
                                                  expected.texts.join(u" | "_s).toUtf8());
        }
    }
}

QTEST_GUILESS_MAIN(TestColumnKinds)
#include "tst_column_kinds.moc"

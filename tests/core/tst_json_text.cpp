/*
 * Checks JSON reading and writing against tables of exact bytes. One group of rows fixes the
 * indented, ASCII-only form that json_text gives, and another fixes which bytes parse_json_text
 * accepts, with read_json_file having to agree when the same bytes come from disk. A string that
 * is not UTF-8 must make json_text throw and write_json_file return false without touching the
 * target. The last group holds append_json_string to the output of the library's own dump(), which
 * differs from json_text in leaving non-ASCII text unescaped.
 */
#include "json_text.h"
#include "test_support.h"

#include <QFileInfo>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestJsonText : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs each function with the slot of the same name plus _data, and runs it once per
    // row that slot adds, so the two must be renamed together.
    void written_form_data();
    void written_form();
    void parse_data();
    void parse();
    void text_that_is_not_utf8();
    void string_written_as_dump_writes_it_data();
    void string_written_as_dump_writes_it();
};

void TestJsonText::written_form_data()
{
    // The value is given as JSON (UTF-8, as a hand-edited file would hold it).
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty object") << QByteArray("{}") << QByteArray("{}");
    QTest::newRow("empty list") << QByteArray("[]") << QByteArray("[]");
    QTest::newRow("member order kept") << QByteArray(R"({"z": 1, "a": {"y": [], "b": {}}})")
                                       << QByteArray("{\n    \"z\": 1,\n    \"a\": {\n        \"y\": [],\n"
                                                     "        \"b\": {}\n    }\n}");
    QTest::newRow("list of scalars") << QByteArray(R"([true, false, null, 0, -7, 2.5, "s"])")
                                     << QByteArray("[\n    true,\n    false,\n    null,\n    0,\n    -7,\n"
                                                   "    2.5,\n    \"s\"\n]");
    QTest::newRow("real numbers stay real")
        << QByteArray("[1.0, 1e100]") << QByteArray("[\n    1.0,\n    1e+100\n]");
    QTest::newRow("quotes, backslash, slash") << QByteArray(R"("a\"b\\c/d")") << QByteArray(R"("a\"b\\c/d")");
    QTest::newRow("control characters")
        << QByteArray(R"("\t\n\r\b\f\u0001\u001f")") << QByteArray(R"("\t\n\r\b\f\u0001\u001f")");
    QTest::newRow("DEL escaped too") << QByteArray("\"\x7F~\"") << QByteArray(R"("\u007f~")");
    QTest::newRow("Latin-1 and BMP") << QByteArray("\"\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBF\"")
                                     << QByteArray(R"("\u00e9\u20ac\uffff")");
    // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give d83d and its lower ten,
    // 0x200, give de00. The second character, U+10FFFF, is the last code point and gives the
    // highest pair.
    QTest::newRow("beyond BMP as surrogate pair")
        << QByteArray("\"\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\"") << QByteArray(R"("\ud83d\ude00\udbff\udfff")");
    QTest::newRow("non-ASCII member name")
        << QByteArray("{\"\xC3\xA9\": 1}") << QByteArray("{\n    \"\\u00e9\": 1\n}");
}

void TestJsonText::written_form()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, expected);
    // Parsing with the library directly keeps this test independent of parse_json_text;
    // ordered_json preserves the member order that the rows expect.
    QCOMPARE(json_text(ordered_json::parse(value.toStdString())), expected);
}

void TestJsonText::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("expected"); // compact form, empty when there is no document

    QTest::newRow("object") << QByteArray(" {\"b\": 1, \"a\": 2}\r\n") << QByteArray(R"({"b":1,"a":2})");
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[1]") << QByteArray("[1]");
    // The escaped pair is joined into one character, which dump() then writes as four raw UTF-8
    // bytes.
    QTest::newRow("escaped pair") << QByteArray(R"("\ud83d\ude00")") << QByteArray("\"\xF0\x9F\x98\x80\"");
    QTest::newRow("empty") << QByteArray("") << QByteArray();
    QTest::newRow("only a byte order mark") << QByteArray("\xEF\xBB\xBF") << QByteArray();
    QTest::newRow("whitespace") << QByteArray(" \n") << QByteArray();
    QTest::newRow("two values") << QByteArray("{} {}") << QByteArray();
    QTest::newRow("trailing comma") << QByteArray("[1,]") << QByteArray();
    QTest::newRow("comment") << QByteArray("// x\n{}") << QByteArray();
    QTest::newRow("NaN") << QByteArray("[NaN]") << QByteArray();
    QTest::newRow("Latin-1 byte") << QByteArray("\"\xE9\"") << QByteArray();
    // C0 AF would be a two-byte spelling of the slash, which UTF-8 forbids because one byte
    // suffices.
    QTest::newRow("overlong form") << QByteArray("\"\xC0\xAF\"") << QByteArray();
    QTest::newRow("truncated sequence") << QByteArray("\"\xE2\x82\"") << QByteArray();
    QTest::newRow("lone low surrogate escape") << QByteArray(R"("\ude00")") << QByteArray();
}

void TestJsonText::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, expected);

    const std::optional<ordered_json> value = parse_json_text(bytes);
    // No JSON value dumps to nothing, so an empty result can only mean that parsing was refused.
    QCOMPARE(value ? QByteArray::fromStdString(value->dump()) : QByteArray(), expected);

    ScratchDir dir;
    const std::optional<ordered_json> from_file = read_json_file(dir.write(u"f.json"_s, bytes));
    QCOMPARE(from_file.has_value(), value.has_value());
    QVERIFY(!read_json_file(dir.file(u"missing.json"_s)));
    // A directory exists but holds no document, so it must give no value, as a missing file does.
    QVERIFY(!read_json_file(dir.path()));
}

void TestJsonText::text_that_is_not_utf8()
{
    // C3 opens a two-byte sequence that never continues. Building the value does not check this;
    // the error appears only when it is serialized.
    const ordered_json value = {{"k", std::string("\xC3")}};
    QVERIFY_THROWS_EXCEPTION(ordered_json::type_error, json_text(value));

    ScratchDir dir;
    const QString path = dir.write(u"f.json"_s, "[1]");
    QVERIFY(!write_json_file(path, value));
    // The failed write must leave the earlier contents whole, so the target cannot be truncated
    // before the text is known to be valid.
    QCOMPARE(read_bytes(path), QByteArray("[1]"));
    QVERIFY(!write_json_file(dir.file(u"new.json"_s), value));
    QVERIFY(!QFileInfo::exists(dir.file(u"new.json"_s)));
}

void TestJsonText::string_written_as_dump_writes_it_data()
{
    QTest::addColumn<QByteArray>("utf8");

    QByteArray every_ascii;
    for (int byte = 0; byte < 0x80; ++byte)
        every_ascii += char(byte);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("plain") << QByteArray("itm488 Sword of Fire");
    QTest::newRow("every ASCII character") << every_ascii;
    QTest::newRow("escapes at both ends") << QByteArray("\"a\\b\"\n");
    // The explicit length keeps the final zero byte, which would otherwise end the literal after
    // three.
    QTest::newRow("control characters only") << QByteArray("\x01\x1f\x0b\x00", 4);
    QTest::newRow("DEL as it stands") << QByteArray("\x7F~\x7F");
    QTest::newRow("Latin-1, BMP and beyond")
        << QByteArray("\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBF\xF0\x9F\x98\x80\t");
    // Four bytes repeated 5000 times make 20,000, with an escape and a two-byte character in every
    // repeat.
    QTest::newRow("long") << QByteArray("a\"\xC3\xA9").repeated(5000);
}

// What the companion writes a piece at a time must be what dump() writes for the whole document.
void TestJsonText::string_written_as_dump_writes_it()
{
    QFETCH(QByteArray, utf8);
    // Starting from text already present shows that the function appends, adding its own quotes,
    // rather than replacing what is there.
    std::string written = "[1,";
    // The size is passed explicitly because some rows contain zero bytes, at which a plain C
    // string would stop.
    append_json_string(written, std::string_view(utf8.constData(), size_t(utf8.size())));
    QCOMPARE(QByteArray::fromStdString(written),
             QByteArray::fromStdString("[1," + ordered_json(utf8.toStdString()).dump()));
}

QTEST_GUILESS_MAIN(TestJsonText)
#include "tst_json_text.moc"

// The windows-1252 table against glibc's strict CP1252 converter, over every byte and every BMP character.

#include "windows_1252.h"

#include <QtTest>

#include <iconv.h>

using namespace Qt::StringLiterals;

class TestWindows1252 : public QObject {
    Q_OBJECT
private slots:
    void decodes_every_byte_like_iconv();
    void encodes_every_character_like_iconv();
    void refuses_the_undefined_bytes();
    void strict_utf8_data();
    void strict_utf8();
};

namespace {

// Converts `in` with iconv; no value when iconv refuses it.
std::optional<QByteArray> iconv_convert(const char *to, const char *from, QByteArray in)
{
    // A new descriptor for each call starts in the initial state, so nothing carries over from the
    // previous conversion.
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        qFatal("iconv cannot convert between CP1252 and UTF-16LE");
    // Ample room, as the callers convert one character at a time and get at most two bytes back.
    char out_buffer[16];
    // iconv wants a pointer to writable char, which is why `in` is taken by value.
    char *in_ptr = in.data();
    size_t in_left = size_t(in.size());
    char *out_ptr = out_buffer;
    size_t out_left = sizeof out_buffer;
    const size_t rc = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    iconv_close(cd);
    if (rc == size_t(-1))
        return std::nullopt;
    // iconv lowers out_left by what it wrote: 16 - 14 leaves 2 bytes for one UTF-16 unit.
    return QByteArray(out_buffer, qsizetype(sizeof out_buffer - out_left));
}

} // namespace

void TestWindows1252::decodes_every_byte_like_iconv()
{
    for (int b = 0; b < 256; ++b) {
        const QByteArray byte(1, char(b));
        const std::optional<QByteArray> expected = iconv_convert("UTF-16LE", "CP1252", byte);
        const std::optional<char16_t> ours = windows_1252_char(uchar(b));
        // Both sides must refuse the same bytes, not merely agree on those they accept.
        QCOMPARE(ours.has_value(), expected.has_value());
        if (expected) {
            QCOMPARE(expected->size(), 2);
            // The low byte comes first: AC 20 becomes 0x20AC. The uchar casts keep bytes from 0x80
            // up from being sign-extended.
            const char16_t c = char16_t(uchar(expected->at(0)) | (uchar(expected->at(1)) << 8));
            QCOMPARE(int(*ours), int(c));
        }
    }
}

void TestWindows1252::encodes_every_character_like_iconv()
{
    int encodable = 0;
    for (int u = 0; u < 0x10000; ++u) {
        // Surrogates are halves of a pair and no characters by themselves.
        if (u >= 0xD800 && u <= 0xDFFF)
            continue;
        const char16_t c = char16_t(u);
        QByteArray utf16le;
        utf16le.append(char(u & 0xFF)).append(char(u >> 8));
        const std::optional<QByteArray> expected = iconv_convert("CP1252", "UTF-16LE", utf16le);
        QByteArray ours;
        // A negative result means that the whole text could be encoded.
        const qsizetype bad = append_windows_1252(QStringView(&c, 1), ours);
        if (expected.has_value() != (bad < 0))
            QFAIL(qPrintable(u"U+%1 disagrees with iconv"_s.arg(u, 4, 16, QChar(u'0'))));
        if (expected) {
            QCOMPARE(ours, *expected);
            ++encodable;
        }
    }
    // 256 bytes less the five undefined ones. The count also rules out agreement reached by both
    // sides refusing too much.
    QCOMPARE(encodable, 251);
}

void TestWindows1252::refuses_the_undefined_bytes()
{
    for (char b : {'\x81', '\x8D', '\x8F', '\x90', '\x9D'})
        QVERIFY(!decode_windows_1252(QByteArray("abc") + b));
    QCOMPARE(*decode_windows_1252("\x80\x9F\xE9"), u"\u20AC\u0178\u00E9"_s);

    // The whole-file check passes over ASCII eight bytes at a time: an undefined byte is found at any
    // place, after ASCII and after other high bytes alike.
    for (const QByteArray &filler : {QByteArray(40, 'a'), QByteArray(40, '\xE9')}) {
        // Forty bytes make five blocks of eight, so the loop puts the undefined byte at every
        // offset within a block.
        QVERIFY(is_windows_1252(filler));
        for (qsizetype at = 0; at < filler.size(); ++at) {
            for (char b : {'\x81', '\x8D', '\x8F', '\x90', '\x9D'}) {
                QByteArray bytes = filler;
                bytes[at] = b;
                QVERIFY2(!is_windows_1252(bytes), qPrintable(u"at %1"_s.arg(at)));
                // The prefix ends just before the undefined byte and must pass, also when it is
                // empty at position 0.
                QVERIFY(is_windows_1252(bytes.first(at)));
            }
        }
    }
}

void TestWindows1252::strict_utf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::newRow("ascii") << QByteArray("abc") << true;
    // Valid here although 0x81 is undefined in windows-1252: the two checks are independent.
    QTest::newRow("two bytes") << QByteArray("\xC3\x81") << true;
    QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << true;
    QTest::newRow("last code point") << QByteArray("\xF4\x8F\xBF\xBF") << true;
    QTest::newRow("cut off at the end") << QByteArray("ab\xC3") << false;
    QTest::newRow("lone continuation") << QByteArray("\x81") << false;
    // The byte has the form 10xxxxxx, which may only follow a lead byte.
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << false;
    // Three bytes for U+002F, which fits in one. Strict UTF-8 accepts only the shortest form.
    QTest::newRow("overlong three") << QByteArray("\xE0\x80\xAF") << false;
    // These bytes would decode to U+D800.
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
    // Would decode to U+110000, one past the last code point accepted above.
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
    QTest::newRow("F5 lead") << QByteArray("\xF5\x80\x80\x80") << false;
}

void TestWindows1252::strict_utf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QCOMPARE(is_strict_utf8(bytes), valid);
}

QTEST_GUILESS_MAIN(TestWindows1252)
#include "tst_windows_1252.moc"

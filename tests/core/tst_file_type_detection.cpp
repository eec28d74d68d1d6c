// Recognising a table file by its name, its column fingerprints and its header patterns, with the
// printed lines of each way, through real files in a temporary working directory.

#include "file_type_detection.h"
#include "test_support.h"

#include <QDir>
#include <QSet>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A result as one text, so that a failed comparison shows all three members; no value shows as None.
QString shown(const DetectionResult &result)
{
    // The three values go in through one arg() call, which substitutes them in a single pass, so a
    // value that itself held "%2" would not be filled in again.
    return u"(%1, %2, %3)"_s.arg(result.file_type, result.confidence, result.binding_key.value_or(u"None"_s));
}

// Builds the expected text in the same form as the overload above, so the two can be compared as
// plain strings. A result without a binding key is expected as "None" here, because that is what
// the other overload prints for an empty optional.
QString shown(const QString &type, const QString &confidence, const QString &key)
{
    return u"(%1, %2, %3)"_s.arg(type, confidence, key);
}

// Lines compared one by one; an expected line ending in "*" only fixes the beginning of the line,
// for failure descriptions whose wording is the system's choice.
void compare_lines(const QStringList &actual, const QStringList &expected)
{
    // Only the part both lists share is walked, so neither index can run past its end. The
    // contents are compared before the counts: when a line is missing in the middle, the report
    // names the first line that differs rather than just two totals.
    for (qsizetype i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        const QString &want = expected[i];
        if (want.endsWith(u'*')) {
            // chopped(1) drops the "*" itself, so "Error loading fingerprint database: *" accepts
            // that prefix with any text after it, or none.
            if (!actual[i].startsWith(want.chopped(1)))
                QFAIL(qPrintable(u"line %1 is \"%2\", expected it to begin \"%3\""_s.arg(i).arg(
                    actual[i], want.chopped(1))));
        } else {
            QCOMPARE(actual[i], want);
        }
    }
    // Reached when the shared part matched. The whole printed text goes into the message, since
    // the surplus or missing lines were not looked at above.
    if (actual.size() != expected.size())
        QFAIL(qPrintable(u"printed %1 lines, expected %2:\n%3"_s.arg(actual.size())
                             .arg(expected.size())
                             .arg(actual.join(u'\n'))));
}

// The first line expected whenever a file called table.txt is not recognised by name. It carries
// the bare file name without its directory; tests that use other names have to build the line
// themselves.
const QString failed_line = u"Filename detection failed for table.txt, trying column-based detection..."_s;

} // namespace

// Qt Test finds the tests through the private slots: a slot ending in _data supplies the rows for
// the slot of the same name, and init() and cleanup() run around each row, not just around each
// test function. Rows therefore share neither files nor a loaded database and can be added or
// reordered freely. Most tests lay out files, start a CapturedLines, run the detection, and then
// check first the result and then the printed lines.
class TestFileTypeDetection : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void base_name_data();
    void base_name();
    void by_name_data();
    void by_name();
    void every_known_file_by_name();
    void by_columns_data();
    void by_columns();
    void database_loading_data();
    void database_loading();
    void database_is_loaded_once_per_run();
    void header_patterns_data();
    void header_patterns();
    void missing_file_with_database();

private:
    // Writes the database under the name the program looks for, inside the scratch directory that
    // init() made current. It has to be called before the first column-based detection of a test:
    // once loading has been tried, a new file goes unnoticed until reset_fingerprint_database().
    QString write_database(const QByteArray &json) const
    {
        return dir_->write(u"file_type_fingerprints.json"_s, json);
    }

    // Held by pointer so that init() can make a new directory for each row and cleanup() can let
    // it go at a chosen moment, after the working directory has been moved away.
    std::unique_ptr<ScratchDir> dir_;
    // The working directory belongs to the whole process, so the one found by init() is kept here
    // for cleanup() to restore.
    QString previous_dir_;
};

// Every test runs in a fresh working directory, where the program looks for its database, and with
// the database forgotten, as at the start of a run.
void TestFileTypeDetection::init()
{
    dir_ = std::make_unique<ScratchDir>();
    // Must be read before setCurrent() below, or cleanup() would "return" to the scratch
    // directory.
    previous_dir_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_->path()));
    reset_fingerprint_database();
}

void TestFileTypeDetection::cleanup()
{
    // Leaving the scratch directory comes before dir_ is released, because some systems, Windows
    // among them, refuse to remove a directory that is some process's working directory.
    QDir::setCurrent(previous_dir_);
    reset_fingerprint_database();
    dir_.reset();
}

// The rows fix what counts as an extension: the text from the last dot of the file name on,
// provided that something stands before the dot and something follows it. ".bak" and "levels."
// therefore stay whole, and a dot in "my.dir" is not considered.
void TestFileTypeDetection::base_name_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("base_name");
    QTest::newRow("table file") << u"/data/Levels.txt"_s << u"Levels"_s;
    QTest::newRow("only the last extension") << u"levels.txt.bak"_s << u"levels.txt"_s;
    QTest::newRow("no extension") << u"dir/levels"_s << u"levels"_s;
    QTest::newRow("leading dot") << u"dir/.bak"_s << u".bak"_s;
    QTest::newRow("trailing dot") << u"levels."_s << u"levels."_s;
    QTest::newRow("dot in a directory") << u"my.dir/levels"_s << u"levels"_s;
    // QString compares null and empty as equal, so this row accepts either as the answer for a
    // null path.
    QTest::newRow("no path") << QString() << QString();
}

void TestFileTypeDetection::base_name()
{
    QFETCH(QString, path);
    QFETCH(QString, base_name);
    QCOMPARE(file_base_name(path), base_name);
}

// A known name ending in .txt, in whatever case, gives high confidence; the same base name with
// another extension, or with none, gives medium. The type and the binding key are separate values:
// "monstats2" is the type while "MonStats2" is the key, and CubeMainWorking leads to the type and
// key of CubeMain.
void TestFileTypeDetection::by_name_data()
{
    QTest::addColumn<QString>("file_name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Levels.txt") << u"Levels.txt"_s << shown(u"levels"_s, u"high"_s, u"Levels"_s);
    QTest::newRow("LEVELS.TXT") << u"LEVELS.TXT"_s << shown(u"levels"_s, u"high"_s, u"Levels"_s);
    QTest::newRow("CubeMainWorking.txt")
        << u"CubeMainWorking.txt"_s << shown(u"cubemain"_s, u"high"_s, u"CubeMain"_s);
    QTest::newRow("levels.bak") << u"levels.bak"_s << shown(u"levels"_s, u"medium"_s, u"Levels"_s);
    QTest::newRow("CUBEMAINWORKING.old")
        << u"CUBEMAINWORKING.old"_s << shown(u"cubemain"_s, u"medium"_s, u"CubeMain"_s);
    QTest::newRow("extension-less name")
        << u"monstats2"_s << shown(u"monstats2"_s, u"medium"_s, u"MonStats2"_s);
}

// The name decides before anything else: the files do not even exist, and nothing is printed.
void TestFileTypeDetection::by_name()
{
    QFETCH(QString, file_name);
    QFETCH(QString, expected);
    // A usable database is put in place on purpose. If the column way were tried at all it would
    // print its loading line, so the empty list checked at the end shows that the name alone
    // settled the matter.
    write_database(R"({"levels": {"unique_columns": ["Name"]}})");
    CapturedLines lines;
    QCOMPARE(shown(detect_file_type(dir_->file(u"missing/"_s + file_name))), expected);
    QCOMPARE(lines.lines(), QStringList());
}

void TestFileTypeDetection::every_known_file_by_name()
{
    // The set holds views into the known_files table, not copies, and drops repeated names, which
    // the size comparison after the loop relies on.
    QSet<QStringView> names;
    for (const KnownFile &row : known_files) {
        QVERIFY(row.file_name.endsWith(u".txt"));
        // Table entries have to be lower case and end in ".txt". The detection below is given the
        // upper-case form, so a row passes only if the lookup ignores the case of the path it
        // receives.
        QCOMPARE(row.file_name.toString(), row.file_name.toString().toLower());
        names.insert(row.file_name);
        const QString upper = row.file_name.toString().toUpper();
        QCOMPARE(shown(detect_file_type(u"/nowhere/"_s + upper)),
                 shown(row.file_type.toString(), u"high"_s, row.binding_key.toString()));
    }
    // A file name listed twice would be stored once in the set and make it smaller than the table.
    QCOMPARE(names.size(), qsizetype(known_files.size()));
    // The loop takes its expectations from the table itself and so cannot notice a wrong entry.
    // These two are spelled out independently; wanderingmon also shows a binding key that is lower
    // case throughout.
    QCOMPARE(shown(detect_file_type(u"cubemain.txt"_s)), shown(u"cubemain"_s, u"high"_s, u"CubeMain"_s));
    QCOMPARE(shown(detect_file_type(u"wanderingmon.txt"_s)),
             shown(u"wanderingmon"_s, u"high"_s, u"wanderingmon"_s));
}

// Every row is run on a file called table.txt, which is not known by name, so the columns get
// their turn. The expected scores add up as 10 for each unique column found, 5 for each name in a
// complete combination, and twice the share of all_columns present once that share is large
// enough: 60 % earns it, 40 % does not.
void TestFileTypeDetection::by_columns_data()
{
    QTest::addColumn<QByteArray>("database");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("lines");

    const QString analyzing4 = u"Analyzing file columns: 4 columns found"_s;

    // 'monden' gives 10 and the complete combination of three gives 15, together 25. "NotThere"
    // and the pair with "Missing" add nothing, and 4 of 10 columns is too small a share for a
    // bonus. MonDen is the last field before CR LF, so it matches only if the line end is removed.
    QTest::newRow("unique column and combination of three: 25, high")
        << QByteArray(R"({"Levels": {"unique_columns": ["MonDen", "NotThere"],
                         "distinctive_combinations": [["Name", "Act", "Layer"], ["Name", "Missing"]],
                         "all_columns": ["Name", "Act", "Layer", "MonDen", "c1", "c2", "c3", "c4", "c5", "c6"]}})")
        << QByteArray("Name\tAct\tLayer\tMonDen\r\n1\t2\t3\t4\r\n")
        << shown(u"Levels"_s, u"high"_s, u"Levels"_s)
        << QStringList{failed_line,
                       u"Loaded fingerprint database with 1 file types"_s,
                       analyzing4,
                       u"  Found unique columns for Levels: {'monden'}"_s,
                       u"  Found distinctive combination for Levels: {'name', 'act', 'layer'}"_s,
                       u"Best column-based match: Levels (score: 25, confidence: high)"_s,
                       u"Column-based detection successful: ('Levels', 'high', 'Levels')"_s};

    // 7 of 10 columns give 0.7 * 2 = 1.4. The best match is still printed, but with confidence
    // none it is not accepted, so there is no "successful" line and the header patterns find
    // "Name".
    QTest::newRow("70 % of all columns alone: 1.4, none, falls through to the patterns")
        << QByteArray(
               R"({"armor": {"all_columns": ["name", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9"]}})")
        << QByteArray("Name\tc1\tc2\tc3\tc4\tc5\tc6\n") << shown(u"generic_data"_s, u"low"_s, u"None"_s)
        << QStringList{failed_line, u"Loaded fingerprint database with 1 file types"_s,
                       u"Analyzing file columns: 7 columns found"_s,
                       u"Best column-based match: armor (score: 1.4, confidence: none)"_s};

    // 9 of 10 columns give 0.9 * 2 = 1.8, enough for low confidence, so the match is accepted
    // without any unique column or combination. The fingerprint is upper case and the header lower
    // case, so both sides have to be lower-cased.
    QTest::newRow("more than 80 % of all columns: low")
        << QByteArray(R"({"armor": {"all_columns": ["A", "B", "C", "D", "E", "F", "G", "H", "I", "J"]}})")
        << QByteArray("a\tb\tc\td\te\tf\tg\th\ti\n") << shown(u"armor"_s, u"low"_s, u"armor"_s)
        << QStringList{failed_line, u"Loaded fingerprint database with 1 file types"_s,
                       u"Analyzing file columns: 9 columns found"_s,
                       u"Best column-based match: armor (score: 1.8, confidence: low)"_s,
                       u"Column-based detection successful: ('armor', 'low', 'armor')"_s};

    // Two unique columns give 20 and 4 of 5 columns give 0.8 * 2 = 1.6.
    QTest::newRow("overlap bonus makes the score a real: 21.6")
        << QByteArray(R"({"t": {"unique_columns": ["a", "b"], "all_columns": ["a", "b", "c", "d", "e"]}})")
        << QByteArray("a\tb\tc\td\n") << shown(u"t"_s, u"high"_s, u"t"_s)
        << QStringList{failed_line,
                       u"Loaded fingerprint database with 1 file types"_s,
                       analyzing4,
                       u"  Found unique columns for t: {'a', 'b'}"_s,
                       u"Best column-based match: t (score: 21.6, confidence: high)"_s,
                       u"Column-based detection successful: ('t', 'high', 't')"_s};

    // 10 for the unique column plus 1.0 * 2 for a full overlap. Once the bonus has been added the
    // score prints as "12.0", whereas scores without it, such as the 25 above, print with no
    // decimal.
    QTest::newRow("a whole real keeps its decimal: 12.0")
        << QByteArray(R"({"t": {"unique_columns": ["a"], "all_columns": ["a", "b"]}})")
        << QByteArray("a\tb\n") << shown(u"t"_s, u"high"_s, u"t"_s)
        << QStringList{failed_line,
                       u"Loaded fingerprint database with 1 file types"_s,
                       u"Analyzing file columns: 2 columns found"_s,
                       u"  Found unique columns for t: {'a'}"_s,
                       u"Best column-based match: t (score: 12.0, confidence: high)"_s,
                       u"Column-based detection successful: ('t', 'high', 't')"_s};

    // A combination without names is contained in any header, so it is reported as {} and counts
    // as found. It adds no points: the 1.2 is 3 of 5 columns times 2. Finding it is what raises
    // the confidence to medium, since the row with 1.4 and no combination ends at none.
    QTest::newRow("empty combination lifts none to medium")
        << QByteArray(
               R"({"t": {"distinctive_combinations": [[]], "all_columns": ["a", "b", "c", "d", "e"]}})")
        << QByteArray("a\tb\tc\n") << shown(u"t"_s, u"medium"_s, u"t"_s)
        << QStringList{failed_line,
                       u"Loaded fingerprint database with 1 file types"_s,
                       u"Analyzing file columns: 3 columns found"_s,
                       u"  Found distinctive combination for t: {}"_s,
                       u"Best column-based match: t (score: 1.2, confidence: medium)"_s,
                       u"Column-based detection successful: ('t', 'medium', 't')"_s};

    // The combination is found, but the score stays 0 and a fingerprint with 0 is no candidate, so
    // no best match is printed. The patterns do not know a, b or c either.
    QTest::newRow("empty combination alone scores nothing")
        << QByteArray(R"({"t": {"distinctive_combinations": [[]]}})") << QByteArray("a\tb\tc\n")
        << shown(u"unknown"_s, u"none"_s, u"None"_s)
        << QStringList{failed_line, u"Loaded fingerprint database with 1 file types"_s,
                       u"Analyzing file columns: 3 columns found"_s,
                       u"  Found distinctive combination for t: {}"_s};

    // ["A", "b", "a"] shrinks to the two names a and b once lower-cased, worth 10 rather than 15.
    // ["b", "c"] adds another 10 although b was already used, and ["c", "x"] fails for want of x.
    // Combinations without a unique column reach medium, even at 20.
    QTest::newRow("combinations sharing names each count: 20, medium")
        << QByteArray(R"({"t": {"distinctive_combinations": [["A", "b", "a"], ["b", "c"], ["c", "x"]]}})")
        << QByteArray("a\tb\tc\n") << shown(u"t"_s, u"medium"_s, u"t"_s)
        << QStringList{failed_line,
                       u"Loaded fingerprint database with 1 file types"_s,
                       u"Analyzing file columns: 3 columns found"_s,
                       u"  Found distinctive combination for t: {'a', 'b'}"_s,
                       u"  Found distinctive combination for t: {'b', 'c'}"_s,
                       u"Best column-based match: t (score: 20, confidence: medium)"_s,
                       u"Column-based detection successful: ('t', 'medium', 't')"_s};

    // All three score 10, and a later fingerprint has to score strictly more to take over. The
    // names are deliberately out of alphabetical order: a reader that sorts its keys, as
    // QJsonObject does, would answer alpha and print the lines in another order.
    QTest::newRow("tie goes to the fingerprint listed first")
        << QByteArray(R"({"zeta": {"unique_columns": ["b"]}, "alpha": {"unique_columns": ["a"]},
                         "omega": {"unique_columns": ["c"]}})")
        << QByteArray("a\tb\tc\n") << shown(u"zeta"_s, u"high"_s, u"zeta"_s)
        << QStringList{failed_line,
                       u"Loaded fingerprint database with 3 file types"_s,
                       u"Analyzing file columns: 3 columns found"_s,
                       u"  Found unique columns for zeta: {'b'}"_s,
                       u"  Found unique columns for alpha: {'a'}"_s,
                       u"  Found unique columns for omega: {'c'}"_s,
                       u"Best column-based match: zeta (score: 10, confidence: high)"_s,
                       u"Column-based detection successful: ('zeta', 'high', 'zeta')"_s};

    // "one" leads with 10 until "two" reaches 20, so the search must go through all fingerprints
    // instead of stopping at the first one that matches.
    QTest::newRow("a higher later score wins")
        << QByteArray(R"({"one": {"unique_columns": ["a"]}, "two": {"unique_columns": ["a", "b"]}})")
        << QByteArray("a\tb\n") << shown(u"two"_s, u"high"_s, u"two"_s)
        << QStringList{failed_line,
                       u"Loaded fingerprint database with 2 file types"_s,
                       u"Analyzing file columns: 2 columns found"_s,
                       u"  Found unique columns for one: {'a'}"_s,
                       u"  Found unique columns for two: {'a', 'b'}"_s,
                       u"Best column-based match: two (score: 20, confidence: high)"_s,
                       u"Column-based detection successful: ('two', 'high', 'two')"_s};

    // The header comes down to name and act, two columns. The fingerprint's " name" keeps its
    // leading space and so misses "name", while "ACT" matches after lower-casing; hence 10 and not
    // 20.
    QTest::newRow("header trimmed, blank fields dropped, names lower-cased, fingerprint names not trimmed")
        << QByteArray(R"({"t": {"unique_columns": [" name", "ACT"]}})")
        << QByteArray("\t  NAME \t\t \tAct\t \r\n") << shown(u"t"_s, u"high"_s, u"t"_s)
        << QStringList{failed_line,
                       u"Loaded fingerprint database with 1 file types"_s,
                       u"Analyzing file columns: 2 columns found"_s,
                       u"  Found unique columns for t: {'act'}"_s,
                       u"Best column-based match: t (score: 10, confidence: high)"_s,
                       u"Column-based detection successful: ('t', 'high', 't')"_s};

    // Loading counts both members, because their shape is only examined when they are compared.
    // The error then discards the match already found for "good", and the answer comes from the
    // header patterns, which recognise "Name".
    QTest::newRow("a member that is not an object")
        << QByteArray(R"({"good": {"unique_columns": ["name"]}, "bad": ["name"]})") << QByteArray("Name\n")
        << shown(u"generic_data"_s, u"low"_s, u"None"_s)
        << QStringList{failed_line, u"Loaded fingerprint database with 2 file types"_s,
                       u"Analyzing file columns: 1 columns found"_s,
                       u"  Found unique columns for good: {'name'}"_s,
                       u"Error in column fingerprint detection: *"_s};

    // As with the member above, the number 5 gets through loading and fails only during the
    // comparison. The column "name", which is present, does not rescue the result.
    QTest::newRow("a name that is not text")
        << QByteArray(R"({"t": {"all_columns": ["name", 5]}})") << QByteArray("Name\n")
        << shown(u"generic_data"_s, u"low"_s, u"None"_s)
        << QStringList{failed_line, u"Loaded fingerprint database with 1 file types"_s,
                       u"Analyzing file columns: 1 columns found"_s,
                       u"Error in column fingerprint detection: *"_s};

    // 0x81 has no character in windows-1252, so decoding the header fails. The patterns read the
    // same line and fail on it too, which is why the answer is unknown although the line begins
    // with "Name".
    QTest::newRow("header with an undefined windows-1252 byte")
        << QByteArray(R"({"t": {"unique_columns": ["name"]}})") << QByteArray("Name\x81\nx\n")
        << shown(u"unknown"_s, u"none"_s, u"None"_s)
        << QStringList{failed_line, u"Loaded fingerprint database with 1 file types"_s,
                       u"Error in column fingerprint detection: *"_s};

    // The column way decodes no further than the header line. Reading or decoding a larger block
    // at once would make this row fail.
    QTest::newRow("undefined byte after the header line is not read")
        << QByteArray(R"({"t": {"unique_columns": ["name"]}})") << QByteArray("Name\r\n\x81\x81\x81\x81\n")
        << shown(u"t"_s, u"high"_s, u"t"_s)
        << QStringList{failed_line,
                       u"Loaded fingerprint database with 1 file types"_s,
                       u"Analyzing file columns: 1 columns found"_s,
                       u"  Found unique columns for t: {'name'}"_s,
                       u"Best column-based match: t (score: 10, confidence: high)"_s,
                       u"Column-based detection successful: ('t', 'high', 't')"_s};

    // The first line counts as the header even when it is blank; the search does not move on to
    // "Name" in the second line. The missing "Analyzing" line shows that the column way stops
    // before comparing anything.
    QTest::newRow("blank header line: no match without analysing")
        << QByteArray(R"({"t": {"unique_columns": ["name"]}})") << QByteArray(" \t \nName\n")
        << shown(u"unknown"_s, u"none"_s, u"None"_s)
        << QStringList{failed_line, u"Loaded fingerprint database with 1 file types"_s};
}

void TestFileTypeDetection::by_columns()
{
    QFETCH(QByteArray, database);
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    QFETCH(QStringList, lines);
    // Both files have to be in place before the detection, since init() has made it forget any
    // earlier database and this call is the one that loads it.
    write_database(database);
    const QString path = dir_->write(u"table.txt"_s, file);
    CapturedLines captured;
    QCOMPARE(shown(detect_file_type(path)), expected);
    compare_lines(captured.lines(), lines);
}

void TestFileTypeDetection::database_loading_data()
{
    QTest::addColumn<bool>("has_database");
    QTest::addColumn<QByteArray>("database");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("first_lines");

    // With any unusable database the column way gives up before reading the file, and the header
    // patterns answer.
    const QString by_pattern = shown(u"generic_data"_s, u"low"_s, u"None"_s);
    // The path in the message is relative, as the program looks in the current directory, which
    // init() has pointed at the scratch directory.
    QTest::newRow("missing") << false << QByteArray() << by_pattern
                             << QStringList{
                                    failed_line,
                                    u"Fingerprint database not found at file_type_fingerprints.json"_s};
    QTest::newRow("malformed") << true << QByteArray("{\"t\": {") << by_pattern
                               << QStringList{failed_line, u"Error loading fingerprint database: *"_s};
    // 0xE9 opens a three-byte sequence in UTF-8, but a quotation mark follows it, so the text
    // cannot be decoded.
    QTest::newRow("not UTF-8") << true << QByteArray("{\"t\xE9\": {}}") << by_pattern
                               << QStringList{failed_line, u"Error loading fingerprint database: *"_s};
    // The list is valid JSON and its element looks like a fingerprint, yet the top level has to be
    // an object, whose keys are the type names.
    QTest::newRow("top level a list")
        << true << QByteArray("[{\"unique_columns\": [\"name\"]}]") << by_pattern
        << QStringList{failed_line, u"Error loading fingerprint database: *"_s};
    // An empty object loads without error, but with nothing to compare the column way ends there,
    // and no "Analyzing" line follows.
    QTest::newRow("empty object") << true << QByteArray("{}") << by_pattern
                                  << QStringList{failed_line,
                                                 u"Loaded fingerprint database with 0 file types"_s};
    // The three bytes of the UTF-8 byte order mark in front of the JSON are skipped. This is the
    // one row here where the columns give the answer, so its list runs on to the successful match.
    QTest::newRow("byte order mark") << true
                                     << QByteArray("\xEF\xBB\xBF{\"t\": {\"unique_columns\": [\"name\"]}}")
                                     << shown(u"t"_s, u"high"_s, u"t"_s)
                                     << QStringList{
                                            failed_line,
                                            u"Loaded fingerprint database with 1 file types"_s,
                                            u"Analyzing file columns: 2 columns found"_s,
                                            u"  Found unique columns for t: {'name'}"_s,
                                            u"Best column-based match: t (score: 10, confidence: high)"_s,
                                            u"Column-based detection successful: ('t', 'high', 't')"_s};
}

// The database is reported on the first column-based detection of the run only; a file that cannot
// be used is left exactly as it was.
void TestFileTypeDetection::database_loading()
{
    QFETCH(bool, has_database);
    QFETCH(QByteArray, database);
    QFETCH(QString, expected);
    QFETCH(QStringList, first_lines);
    if (has_database)
        write_database(database);
    // "Name" lets the header patterns answer generic_data whenever the database is of no use, and
    // it is also the unique column of the byte order mark row.
    const QString path = dir_->write(u"table.txt"_s, "Name\tValue\n");

    CapturedLines captured;
    QCOMPARE(shown(detect_file_type(path)), expected);
    compare_lines(captured.lines(), first_lines);

    // The second detection goes without a reset in between. It must give the same result but say
    // nothing about the database, which holds for a failed load as well: the failure is remembered
    // and not tried again.
    captured.clear();
    QCOMPARE(shown(detect_file_type(path)), expected);
    // value(0) yields an empty string when nothing was printed, so that case fails as a comparison
    // instead of reading past the end of the list.
    QCOMPARE(captured.lines().value(0), failed_line);
    for (const QString &line : captured.lines())
        QVERIFY2(!line.contains(u"database"_s), qPrintable(line));

    // Detection only reads: it must neither rewrite a broken database nor create a missing one.
    if (has_database)
        QCOMPARE(read_bytes(dir_->file(u"file_type_fingerprints.json"_s)), database);
    else
        QVERIFY(!QFile::exists(dir_->file(u"file_type_fingerprints.json"_s)));
}

void TestFileTypeDetection::database_is_loaded_once_per_run()
{
    // Neither alpha nor beta fits a header pattern, so any answer other than unknown in this test
    // has to come from the database.
    const QString path = dir_->write(u"table.txt"_s, "alpha\tbeta\n");
    {
        CapturedLines captured;
        QCOMPARE(shown(detect_file_type(path)), shown(u"unknown"_s, u"none"_s, u"None"_s));
    }
    // Created after the first detection: not noticed until the next run.
    write_database(R"({"t": {"unique_columns": ["alpha"]}})");
    CapturedLines captured;
    // Calling the column way directly skips the name step and its "failed" line. With the
    // remembered empty database nothing at all should be printed, which the check of the captured
    // lines below confirms.
    QCOMPARE(shown(detect_by_column_fingerprint(path)), shown(u"unknown"_s, u"none"_s, u"None"_s));
    QCOMPARE(load_fingerprint_database().size(), size_t(0));
    QCOMPARE(captured.lines(), QStringList());

    // Forgetting the database stands for the start of a new run: the next detection reads the file
    // written above and finds alpha.
    reset_fingerprint_database();
    QCOMPARE(shown(detect_by_column_fingerprint(path)), shown(u"t"_s, u"high"_s, u"t"_s));
}

// No database is written for these rows, so the column way ends at once and the patterns decide.
// They take the fields of the first line from left to right, and the first field that fits any
// pattern settles the type. A match here has low confidence and no binding key.
void TestFileTypeDetection::header_patterns_data()
{
    QTest::addColumn<QString>("file_name");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");

    const QString unknown = shown(u"unknown"_s, u"none"_s, u"None"_s);
    // The types are passed as plain u"" literals, which are zero-terminated, as fromUtf16()
    // requires when no length is given.
    const auto low = [](const char16_t *type) {
        return shown(QString::fromUtf16(type), u"low"_s, u"None"_s);
    };
    const QString table = u"table.txt"_s;

    // Only the last extension is removed, which leaves "levels.txt", and that is not a known base
    // name; "levels.bak" would be recognised with medium confidence.
    QTest::newRow("levels.txt.bak is not known by name")
        << u"levels.txt.bak"_s << true << QByteArray("Name\tId\n") << low(u"generic_data");
    QTest::newRow("Name first") << table << true << QByteArray("Name\tCode\n") << low(u"generic_data");
    // The same two kinds of field as in the row above, in the other order. Trying each pattern
    // over all fields first would give both rows the same answer.
    QTest::newRow("fields before patterns: Code then Name")
        << table << true << QByteArray("Code\tName\n") << low(u"item_data");
    // "Treasure Class" also contains "Class", so within a single field the treasure pattern has to
    // be tried before the class pattern. The next row swaps the two fields and gets
    // character_data, because "Class" then comes first.
    QTest::newRow("Treasure Class") << table << true << QByteArray("Picks\tTreasure Class\tClass\n")
                                    << low(u"treasure_data");
    QTest::newRow("Class") << table << true << QByteArray("Picks\tClass\tTreasure Class\n")
                           << low(u"character_data");
    QTest::newRow("index inside a name")
        << table << true << QByteArray("foo\tMyIndexName\n") << low(u"generic_data");
    QTest::newRow("type") << table << true << QByteArray("x\tItemType\n") << low(u"item_data");
    QTest::newRow("level") << table << true << QByteArray("x\tLevelReq\n") << low(u"character_data");
    QTest::newRow("stat") << table << true << QByteArray("x\tStat1\n") << low(u"stat_data");
    QTest::newRow("input") << table << true << QByteArray("x\tInput 1\n") << low(u"recipe_data");
    QTest::newRow("output") << table << true << QByteArray("x\tOutput\n") << low(u"recipe_data");
    QTest::newRow("no pattern") << table << true << QByteArray("alpha\tbeta\n1\t2\n") << unknown;
    // A lone CR ends a line as well. Otherwise the first field would run on and take in "Name".
    QTest::newRow("CR line ends") << table << true << QByteArray("alpha\rName\r") << unknown;
    QTest::newRow("empty file") << table << true << QByteArray() << unknown;
    // "Name" stands in the fourth line and is not reached. The row after this one shows that even
    // a second line is not searched when the first is blank.
    QTest::newRow("three blank lines") << table << true << QByteArray(" \r\n\t\r\n \r\nName\r\n") << unknown;
    QTest::newRow("only the first line is split") << table << true << QByteArray("\r\nName\r\n") << unknown;
    // The first three lines are decoded before any pattern is tried, so an undefined byte in the
    // third spoils a header that would have matched. The next row moves the byte to the fourth
    // line, where it does no harm.
    QTest::newRow("undefined byte in the third line")
        << table << true << QByteArray("Name\nx\ny\x8D\n") << unknown;
    QTest::newRow("undefined byte in the fourth line")
        << table << true << QByteArray("Name\nx\ny\n\x8D\n") << low(u"generic_data");
    QTest::newRow("file does not exist") << table << false << QByteArray() << unknown;
}

void TestFileTypeDetection::header_patterns()
{
    QFETCH(QString, file_name);
    QFETCH(bool, exists);
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    // For the row without a file only the path is formed, and nothing is created at it.
    const QString path = exists ? dir_->write(file_name, file) : dir_->file(file_name);
    CapturedLines captured;
    QCOMPARE(shown(detect_file_type(path)), expected);
    // The same two lines are expected for every row, because the patterns print nothing whether
    // they match, find nothing or cannot read the file.
    compare_lines(captured.lines(),
                  {u"Filename detection failed for %1, trying column-based detection..."_s.arg(file_name),
                   u"Fingerprint database not found at file_type_fingerprints.json"_s});
}

// The column way gets as far as opening the file and reports the failure; the patterns fail silently.
void TestFileTypeDetection::missing_file_with_database()
{
    // The database is what takes the column way as far as the file. Without one it stops earlier,
    // as in the "file does not exist" row of header_patterns_data(), where no error line is
    // printed.
    write_database(R"({"t": {"unique_columns": ["name"]}})");
    CapturedLines captured;
    QCOMPARE(shown(detect_file_type(dir_->file(u"table.txt"_s))), shown(u"unknown"_s, u"none"_s, u"None"_s));
    compare_lines(captured.lines(), {failed_line, u"Loaded fingerprint database with 1 file types"_s,
                                     u"Error in column fingerprint detection: *"_s});
}

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFileTypeDetection)
#include "tst_file_type_detection.moc"

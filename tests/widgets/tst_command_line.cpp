// The editor's command line: files to open, --help, --version and options it does not know, read by
// the parser and by the real program, and the files opening in order in the window.

#include "command_line.h"
#include "window_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>

#include <ctime>

using namespace Qt::StringLiterals;

// Checks the command line at two levels: parse calls the parser in this process, and program
// starts the built editor to see its exit code and both output streams. The last two tests go on
// to the files being opened and painted.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void parse_data();
    void parse();
    void program_data();
    void program();
    void files_open_in_order();
    void start_up_reported_once_the_grid_is_painted();
};

void TestCommandLine::initTestCase()
{
    // The rows of parse expect "morvane-txt-editor 0.1" as the version text, so name and version
    // must be set before the parser runs.
    QCoreApplication::setApplicationName(u"morvane-txt-editor"_s);
    QCoreApplication::setApplicationVersion(u"0.1"_s);
}

void TestCommandLine::init()
{
    fail_on_qt_warnings();
}

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("run");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QStringList>("files");
    // The two last columns hold only the beginning of each text. An empty one means that the text
    // itself must be empty, not that anything is accepted.
    QTest::addColumn<QString>("output_start");
    QTest::addColumn<QString>("error_start");

    QTest::newRow("nothing") << QStringList{} << true << 0 << QStringList{} << QString() << QString();
    QTest::newRow("files in order") << QStringList{u"b.txt"_s, u"/x/a.txt"_s} << true << 0
                                    << QStringList{u"b.txt"_s, u"/x/a.txt"_s} << QString() << QString();
    // Everything after "--" is a file, even when it looks like an option, so no help is printed.
    QTest::newRow("a file named like an option after --")
        << QStringList{u"--"_s, u"--help"_s} << true << 0 << QStringList{u"--help"_s} << QString()
        << QString();
    QTest::newRow("help") << QStringList{u"--help"_s} << false << 0 << QStringList{}
                          << u"Usage: morvane-txt-editor [options] [FILE...]"_s << QString();
    QTest::newRow("version") << QStringList{u"--version"_s} << false << 0 << QStringList{}
                             << u"morvane-txt-editor 0.1\n"_s << QString();
    // The exit code is 2 and the file list is empty although a.txt was given: after an error
    // nothing is to be opened.
    QTest::newRow("unknown option") << QStringList{u"--bogus"_s, u"a.txt"_s} << false << 2 << QStringList{}
                                    << QString() << u"Unknown option 'bogus'.\n\nUsage: morvane-txt-editor"_s;
    // The whole command line is read before the GUI application takes Qt's own options out of it.
    QTest::newRow("Qt's platform option before a file")
        << QStringList{u"-platform"_s, u"offscreen"_s, u"a.txt"_s} << true << 0 << QStringList{u"a.txt"_s}
        << QString() << QString();
    // The words after -style, -geometry, -qwindowgeometry and -qwindowtitle are their values and
    // must not be taken for files, while -reverse takes none. Only b.txt is left.
    QTest::newRow("Qt's window and style options")
        << QStringList{u"-style"_s,        u"fusion"_s,
                       u"-reverse"_s,      u"-geometry"_s,
                       u"100x100"_s,       u"-qwindowgeometry"_s,
                       u"200x100+1+1"_s,   u"b.txt"_s,
                       u"-qwindowtitle"_s, u"T"_s}
        << true << 0 << QStringList{u"b.txt"_s} << QString() << QString();
    // A value after = belongs to the same word, so the next word must not be swallowed as a value.
    QTest::newRow("Qt's options with two dashes and values after =")
        << QStringList{u"--platform=offscreen"_s, u"--stylesheet=s.qss"_s, u"c.txt"_s} << true << 0
        << QStringList{u"c.txt"_s} << QString() << QString();
    QTest::newRow("a file after Qt's option and --")
        << QStringList{u"-reverse"_s, u"--"_s, u"-platform"_s} << true << 0 << QStringList{u"-platform"_s}
        << QString() << QString();
    QTest::newRow("unknown option among Qt's")
        << QStringList{u"-platform"_s, u"offscreen"_s, u"--bogus"_s} << false << 2 << QStringList{}
        << QString() << u"Unknown option 'bogus'.\n\nUsage: morvane-txt-editor"_s;
    // The option is the last word, so there is nothing to take as its value, and the file before
    // it is not opened either.
    QTest::newRow("Qt's option without its value")
        << QStringList{u"a.txt"_s, u"-platform"_s} << false << 2 << QStringList{} << QString()
        << u"Missing value after '-platform'.\n\nUsage: morvane-txt-editor"_s;
    QTest::newRow("help-all") << QStringList{u"--help-all"_s} << false << 0 << QStringList{}
                              << u"Usage: morvane-txt-editor [options] [FILE...]"_s << QString();
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, run);
    QFETCH(int, exit_code);
    QFETCH(QStringList, files);
    QFETCH(QString, output_start);
    QFETCH(QString, error_start);
    // The first element is the program's name, as in argv, and the parser does not count it among
    // the files.
    const EditorCommandLine line =
        parse_editor_command_line(QStringList{u"morvane-txt-editor"_s} + arguments);
    QCOMPARE(line.run, run);
    QCOMPARE(line.exit_code, exit_code);
    QCOMPARE(line.files, files);
    QVERIFY2(line.output.startsWith(output_start), qPrintable(line.output));
    // Every text starts with an empty one, so the check above proves nothing for rows that expect
    // silence. This one makes output and expectation empty together or not at all.
    QCOMPARE(line.output.isEmpty(), output_start.isEmpty());
    QVERIFY2(line.error_output.startsWith(error_start), qPrintable(line.error_output));
    QCOMPARE(line.error_output.isEmpty(), error_start.isEmpty());
}

void TestCommandLine::program_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QByteArray>("output_start");
    QTest::addColumn<QByteArray>("error_start");
    QTest::addColumn<bool>("display"); // else no display, and the X11 platform, which needs one
    // Texts the whole output (standard output, then standard error) holds, and ones it must not.
    QTest::addColumn<QByteArrayList>("holds");
    QTest::addColumn<QByteArrayList>("lacks");
    const QByteArrayList none;
    // Qt's own options as the help lists them, with the opening bracket of the value's name where
    // they take one. The short help must lack them and --help-all must hold them.
    const QByteArrayList qt_options{"--platform <", "--style <", "--reverse", "--qwindowgeometry <"};
    QTest::newRow("help") << QStringList{u"--help"_s} << 0 << QByteArray("Usage: morvane-txt-editor")
                          << QByteArray() << true << QByteArrayList{"--help-all"} << qt_options;
    QTest::newRow("version") << QStringList{u"--version"_s} << 0 << QByteArray("morvane-txt-editor 0.1\n")
                             << QByteArray() << true << none << none;
    QTest::newRow("unknown option") << QStringList{u"-z"_s} << 2 << QByteArray()
                                    << QByteArray("Unknown option 'z'.") << true << none << none;
    // The command line is read before the program looks for a display.
    QTest::newRow("help without a display")
        << QStringList{u"a.txt"_s, u"--help"_s} << 0 << QByteArray("Usage: morvane-txt-editor")
        << QByteArray() << false << none << qt_options;
    // The full help lists the editor's own options as well as Qt's, hence both in `holds`.
    QTest::newRow("help-all without a display")
        << QStringList{u"--help-all"_s} << 0 << QByteArray("Usage: morvane-txt-editor") << QByteArray()
        << false << QByteArrayList{"--version"} + qt_options << none;
    QTest::newRow("version without a display")
        << QStringList{u"-v"_s} << 0 << QByteArray("morvane-txt-editor 0.1\n") << QByteArray() << false
        << none << none;
    QTest::newRow("version after Qt's options without a display")
        << QStringList{u"-platform"_s, u"offscreen"_s, u"-reverse"_s, u"--version"_s} << 0
        << QByteArray("morvane-txt-editor 0.1\n") << QByteArray() << false << none << none;
    // The usage printed after an error is the short one: it names --help-all but none of Qt's
    // options. It goes to standard error, and standard output stays empty.
    QTest::newRow("unknown option without a display")
        << QStringList{u"--bogus"_s} << 2 << QByteArray()
        << QByteArray("Unknown option 'bogus'.\n\nUsage: morvane-txt-editor [options] [FILE...]") << false
        << QByteArrayList{"--help-all", "--version"} << qt_options;
    // Both "fusion", the value of -style, and the file must be passed over before -z is reached
    // and reported.
    QTest::newRow("unknown option after Qt's and a file without a display")
        << QStringList{u"-style"_s, u"fusion"_s, u"a.txt"_s, u"-z"_s} << 2 << QByteArray()
        << QByteArray("Unknown option 'z'.\n\nUsage: morvane-txt-editor") << false << none << none;
}

void TestCommandLine::program()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exit_code);
    QFETCH(QByteArray, output_start);
    QFETCH(QByteArray, error_start);
    QFETCH(bool, display);
    QFETCH(QByteArrayList, holds);
    QFETCH(QByteArrayList, lacks);
    QProcess editor;
    // A private runtime directory, so that the platform has nothing to say about a missing one.
    QTemporaryDir runtime;
    // Qt prints a warning when others have access to the runtime directory. That text would land
    // in standard error, which many rows expect to be empty.
    QVERIFY(QFile::setPermissions(runtime.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    // Without these variables the xcb platform cannot start, so a normal exit with the expected
    // text proves that the program answered before it created its GUI application.
    if (!display) {
        for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s})
            environment.remove(name);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    }
    editor.setProcessEnvironment(environment);
    editor.start(QStringLiteral(MORVANE_EDITOR_PATH), arguments);
    // Waits up to 30 seconds. It also fails when the program could not be started or opened a
    // window instead of ending.
    QVERIFY(editor.waitForFinished(30000));
    // Checked before the exit code, which has no meaning after a crash.
    QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
    QCOMPARE(editor.exitCode(), exit_code);
    const QByteArray output = editor.readAllStandardOutput();
    const QByteArray errors = editor.readAllStandardError();
    QVERIFY2(output.startsWith(output_start), output.constData());
    // As in parse, rows that expect nothing on a stream must get nothing.
    QCOMPARE(output.isEmpty(), output_start.isEmpty());
    QVERIFY2(errors.startsWith(error_start), errors.constData());
    QCOMPARE(errors.isEmpty(), error_start.isEmpty());
    // Both streams are searched together because the usage goes to standard output for --help and
    // to standard error after a mistake.
    for (const QByteArray &text : holds)
        QVERIFY2((output + errors).contains(text), text.constData());
    for (const QByteArray &text : lacks)
        QVERIFY2(!(output + errors).contains(text), text.constData());
}

void TestCommandLine::files_open_in_order()
{
    WindowFixture fixture;
    fixture.enter();
    EditorWindow &w = fixture.make_window();
    // The files must exist before open_paths; missing.txt is deliberately not written.
    fixture.dir->write(u"a.txt"_s, "x\n1\n");
    fixture.dir->write(u"b.txt"_s, "y\n2\n");
    // Relative to the working directory, as a terminal passes them; a missing file is reported and
    // the others still open.
    w.open_paths({u"b.txt"_s, u"missing.txt"_s, fixture.dir->file(u"a.txt"_s)});
    // Three paths give two tabs, since the missing file leaves none behind. The tabs keep the
    // order of the arguments, not of the alphabet.
    QCOMPARE(w.editorTabs->count(), 2);
    QCOMPARE(w.editorTabs->tabText(0), u"b.txt"_s);
    QCOMPARE(w.editorTabs->tabText(1), u"a.txt"_s);
    // The last file opened is the current one.
    QCOMPARE(w.current_file_path, std::optional(fixture.dir->file(u"a.txt"_s)));
    // Exactly one message is expected, so the two good files must load without a warning.
    QCOMPARE(fixture.prompter->summaries(), QStringList{u"warn: Load Error | Failed to load file!"_s});
}

// What the start-up benchmark reads: with the probe's variable the editor, given a table, reports the
// time since the given start and its peak memory once the grid is painted, and ends by itself.
void TestCommandLine::start_up_reported_once_the_grid_is_painted()
{
    QTemporaryDir dir;
    const QString table = dir.filePath(u"t.txt"_s);
    QFile file(table);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("id\tname\n1\tAlpha\n") > 0);
    // Closing writes the buffered text to disk, which must happen before the other process reads
    // the table.
    file.close();
    QTemporaryDir runtime;
    QVERIFY(QFile::setPermissions(runtime.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    // The offscreen platform paints into memory, so the first paint is reached without a display.
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    timespec now{};
    // The monotonic clock is shared by all processes of the system and is not moved by changes of
    // the date, so the editor can subtract this value from its own reading.
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The start as whole nanoseconds: 12 s and 345 ns become 12000000345. The seconds are widened
    // to 64 bits first, as the product would overflow 32 bits. Taken just before the start, the
    // time covers the launch of the process too.
    environment.insert(u"MORVANE_STARTUP_PROBE_NS"_s,
                       QString::number(qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec));
    QProcess editor;
    // A fresh directory with only the table in it, so no config.json left by another run affects
    // the start.
    editor.setWorkingDirectory(dir.path());
    editor.setProcessEnvironment(environment);
    editor.start(QStringLiteral(MORVANE_EDITOR_PATH), {table});
    // Nobody closes the window here, so an editor that did not end by itself would fail after 30
    // seconds.
    QVERIFY(editor.waitForFinished(30000));
    QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
    QCOMPARE(editor.exitCode(), 0);
    const QString errors = QString::fromUtf8(editor.readAllStandardError());
    // With the multiline option ^ and $ match at each line's ends, so the report may stand among
    // other messages but must fill a line of its own.
    const QRegularExpressionMatch report =
        QRegularExpression(u"^first grid paint: ([\\d.]+) ms, peak ([\\d.]+) MiB$"_s,
                           QRegularExpression::MultilineOption)
            .match(errors);
    QVERIFY2(report.hasMatch(), qPrintable(errors));
    QVERIFY(report.captured(1).toDouble() > 0);
    QVERIFY(report.captured(2).toDouble() > 0);
    // Shows that the painted grid came from a loaded table and not from a window that opened
    // empty.
    QVERIFY(QString::fromUtf8(editor.readAllStandardOutput()).contains(u"File loaded successfully!"_s));
}

// The editor runs in its own process, but files_open_in_order builds a window in this one and
// needs the application object created here.
QTEST_MAIN(TestCommandLine)
#include "tst_command_line.moc"

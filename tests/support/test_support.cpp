/*
 * Gives tests scratch files, child processes, captured output and a replayable seed. A scratch
 * directory or file that cannot be made ends the program through qFatal, while results a test may
 * want to check come back as values. CapturedLines swaps the line sink for its lifetime, so nested
 * ones must end in reverse order.
 */
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <unistd.h>

CapturedLines::CapturedLines()
{
    previous_ = set_line_sink([this](const QString &line) { lines_.append(line); });
}

CapturedLines::~CapturedLines()
{
    set_line_sink(std::move(previous_));
}

ScratchDir::ScratchDir()
{
    if (!dir_.isValid())
        qFatal("cannot create a temporary directory");
}

QString ScratchDir::file(const QString &name) const
{
    return dir_.filePath(name);
}

QString ScratchDir::write(const QString &name, const QByteArray &bytes) const
{
    const QString path = file(name);
    write_bytes(path, bytes);
    return path;
}

Run run_cli(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(MORVANE_CLI_PATH), arguments);
    // Also false when the program cannot start; the default Run then reports -1 with empty output.
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

QByteArray read_bytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void write_bytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write a test file");
}

bool hard_link(const QString &from, const QString &to)
{
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The pattern matches the messages that fail the test. Its lookahead exempts three texts as a
// whole: "This plugin does not support raise()" passes, but not with more text after it.
void fail_on_qt_warnings()
{
    // What the offscreen platform cannot do for a window or a popup menu is not a fault of the program.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(
        "^(?!This plugin does not support (propagateSizeHints\\(\\)|raise\\(\\)|grabbing the keyboard)$)")));
}

nlohmann::ordered_json json_of(const QByteArray &text)
{
    return nlohmann::ordered_json::parse(text.toStdString());
}

QByteArray dumped(const nlohmann::ordered_json &value)
{
    return QByteArray::fromStdString(value.dump());
}

QStringList dir_entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

bool write_from_another_process(const QString &path, const QByteArray &bytes)
{
    QProcess shell;
    // The path travels as $1, with "sh" filling $0, so the shell does not interpret spaces or
    // quotes in it.
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("cat > \"$1\""), QStringLiteral("sh"), path});
    if (!shell.waitForStarted())
        return false;
    shell.write(bytes);
    // cat ends only at the end of its input; without this the wait would time out.
    shell.closeWriteChannel();
    return shell.waitForFinished() && shell.exitCode() == 0;
}

quint32 test_seed()
{
    bool given = false;
    // An unset or non-numeric value leaves given false, so a new seed is drawn.
    quint32 seed = qEnvironmentVariable("MORVANE_TEST_SEED").toUInt(&given);
    if (!given)
        seed = QRandomGenerator::global()->generate();
    qInfo("random seed %u (replay with MORVANE_TEST_SEED=%u)", seed, seed);
    return seed;
}

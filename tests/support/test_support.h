#pragma once

#include "console.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

/** Collects the program's printed lines while it lives, then restores the previous destination. */
class CapturedLines {
public:
    CapturedLines();
    ~CapturedLines();
    CapturedLines(const CapturedLines &) = delete;
    CapturedLines &operator=(const CapturedLines &) = delete;

    const QStringList &lines() const { return lines_; }
    void clear() { lines_.clear(); }

private:
    QStringList lines_;
    LineSink previous_;
};

/** A temporary directory for one test, with helpers to put files into it and read them back. */
class ScratchDir {
public:
    ScratchDir();
    QString path() const { return dir_.path(); }
    /** The absolute path of `name` inside the directory. */
    QString file(const QString &name) const;
    /** Writes `bytes` to `name` and returns its path. */
    QString write(const QString &name, const QByteArray &bytes) const;

private:
    QTemporaryDir dir_;
};

/** How a run of the command-line companion ended: its exit status (-1 when it crashed or hung) and output. */
struct Run {
    int exit_code = -1;
    QByteArray out;
    QByteArray err;
};

/** Runs the command-line companion with `arguments` and waits up to a minute for it to end. */
Run run_cli(const QStringList &arguments);

/** Writes `bytes` to `path` from another process, as another tool would; false when that failed. */
bool write_from_another_process(const QString &path, const QByteArray &bytes);

/** The whole content of a file, or an empty array when it cannot be read. */
QByteArray read_bytes(const QString &path);

/** `text` parsed as JSON, member order kept. */
nlohmann::ordered_json json_of(const QByteArray &text);
/** The compact text of `value`: compared as text, a failure shows the value, and 1 and 1.0 differ. */
QByteArray dumped(const nlohmann::ordered_json &value);
/** The names in `dir`, hidden ones included, sorted. */
QStringList dir_entries(const QString &dir);

/** Gives the file at `from` a second name (a hard link), `to`; false when that cannot be done. */
bool hard_link(const QString &from, const QString &to);

/** Makes the test fail unless the file can be written and fully written. */
void write_bytes(const QString &path, const QByteArray &bytes);

/**
 * Makes the running test function fail on any warning logged through Qt, save the one the offscreen
 * platform gives for every window whose size hints it cannot pass on. Call it from init().
 */
void fail_on_qt_warnings();

/**
 * The seed of a test's random choices: MORVANE_TEST_SEED when the environment gives it, which replays a
 * run, else a new one. Either way it is printed, with how to replay it.
 */
quint32 test_seed();

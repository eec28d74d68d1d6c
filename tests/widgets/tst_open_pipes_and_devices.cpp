// Opening something that is not a table file (a pipe, a device) through the window: refused at once
// with the usual failure box, never waiting for data that does not come.

#include "editor_window.h"
#include "scripted_prompter.h"
#include "test_support.h"

#include <QTabWidget>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

class TestOpenPipesAndDevices : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void refused_without_waiting_data();
    void refused_without_waiting();

private:
    std::unique_ptr<ScratchDir> dir_;
    QString previous_dir_;
};

void TestOpenPipesAndDevices::init()
{
    fail_on_qt_warnings();
    dir_ = std::make_unique<ScratchDir>();
    previous_dir_ = QDir::currentPath();
    QDir::setCurrent(dir_->path()); // config.json lives in the working directory
}

void TestOpenPipesAndDevices::cleanup()
{
    QDir::setCurrent(previous_dir_);
    dir_.reset();
}

void TestOpenPipesAndDevices::refused_without_waiting_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("pipe") << u"pipe.txt"_s;
    QTest::newRow("device") << u"/dev/zero"_s;
}

void TestOpenPipesAndDevices::refused_without_waiting()
{
    QFETCH(QString, path);
    if (!path.startsWith(u'/')) {
        path = dir_->file(path);
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    EditorWindow w;
    auto prompter = std::make_unique<ScriptedPrompter>();
    ScriptedPrompter &asked = *prompter;
    w.set_prompter(std::move(prompter));

    CapturedLines lines;
    asked.open_files.enqueue({path});
    w.open_file();
    QCOMPARE(asked.shown.last().summary(), u"warn: Load Error | Failed to load file!"_s);
    QVERIFY(lines.lines().contains(u"An error occurred: %1 is not a regular file"_s.arg(path)));
    QCOMPARE(w.editorTabs->count(), 0);
}

QTEST_MAIN(TestOpenPipesAndDevices)
#include "tst_open_pipes_and_devices.moc"

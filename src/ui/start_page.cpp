/*
 * Shows a page over an empty tab widget, with an Open button and lists of recent files and
 * folders. The page is a child of the tab widget but not one of its tabs, so it tracks the
 * widget's size through an event filter and its tab count through `currentChanged`. `set_places`
 * rebuilds the lists from scratch at each call. The page opens and forgets nothing itself: clicks
 * leave as signals for its owner to act on.
 */
#include "start_page.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

StartPage::StartPage(QTabWidget *tabs) : QWidget(tabs), tabs_(tabs)
{
    setObjectName(u"startPage"_s);
    // A plain child widget paints no background of its own, so without this the tab widget would
    // show through.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);

    auto *heading = new QLabel(u"Open a table to begin"_s, this);
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    heading->setFont(font);

    // Empty on a platform with no standard key for Open, in which case the button shows no
    // brackets. With Ctrl+O it reads "Open…  (Ctrl+O)".
    const QString key = QKeySequence(QKeySequence::Open).toString(QKeySequence::NativeText);
    auto *open = new QPushButton(key.isEmpty() ? u"Open…"_s : u"Open…  (%1)"_s.arg(key), this);
    open->setObjectName(u"startOpen"_s);
    connect(open, &QPushButton::clicked, this, &StartPage::open_requested);
    auto *open_row = new QHBoxLayout;
    open_row->addWidget(open);
    open_row->addStretch();

    auto *hint = new QLabel(u"You can also drop .txt files here, or double-click a table in the Workspace "
                            u"panel on the left."_s,
                            this);
    hint->setWordWrap(true);

    places_box_ = new QWidget(this);
    places_ = new QVBoxLayout(places_box_);
    places_->setContentsMargins(0, 12, 0, 0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->addWidget(heading);
    layout->addLayout(open_row);
    layout->addWidget(hint);
    layout->addWidget(places_box_);
    layout->addStretch();

    // No layout of the tab widget manages this page, so its size has to be copied whenever the tab
    // widget is resized.
    tabs_->installEventFilter(this);
    connect(tabs_, &QTabWidget::currentChanged, this, &StartPage::_follow_tabs);
    // The signal reports later changes only; this call sets the state at the start.
    _follow_tabs();
}

void StartPage::set_places(const QStringList &files, const QStringList &folders)
{
    // The buttons go first, each leaving its layout; what is left are the rows' layouts.
    qDeleteAll(places_box_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    // Taking an item out of the layout hands over its ownership, so each one has to be deleted
    // here.
    while (QLayoutItem *item = places_->takeAt(0))
        delete item;
    _add_places(u"Recent tables"_s, files, false);
    _add_places(u"Recent folders"_s, folders, true);
    places_box_->setVisible(!files.isEmpty() || !folders.isEmpty());
}

// Adds a heading and one row for each path, or nothing at all for an empty list, so no heading
// stands alone. `folders` decides both the existence test and the flag sent with the signals.
void StartPage::_add_places(const QString &title, const QStringList &paths, bool folders)
{
    if (paths.isEmpty())
        return;
    auto *heading = new QLabel(title, places_box_);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    places_->addWidget(heading);
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // The kind has to match as well: a remembered folder whose path is now a file counts as
        // missing.
        const bool present = folders ? info.isDir() : info.isFile();
        // A path ending in a separator, such as "/data/", has no file name, so the whole path is
        // shown instead.
        const QString name = info.fileName().isEmpty() ? path : info.fileName();
        const QString where = QDir::toNativeSeparators(info.absolutePath());
        auto *row = new QHBoxLayout;
        auto *button = new QPushButton(
            present ? u"%1   —   %2"_s.arg(name, where) : u"%1   —   missing"_s.arg(name), places_box_);
        button->setFlat(true);
        button->setToolTip(QDir::toNativeSeparators(path));
        button->setStyleSheet(u"text-align: left"_s);
        button->setEnabled(present);
        button->setProperty("place", path);
        // Told once the click is over: what it leads to lists the places again, which replaces the button.
        connect(button, &QPushButton::clicked, this, [this, path, folders] {
            // The path is captured by value because the button may be gone by the time the queued
            // call runs. With the page as its context, the call is dropped if the page is
            // destroyed first.
            QMetaObject::invokeMethod(
                this, [this, path, folders] { emit place_chosen(path, folders); }, Qt::QueuedConnection);
        });
        row->addWidget(button, 1);
        if (!present) {
            auto *forget = new QPushButton(u"Forget"_s, places_box_);
            forget->setProperty("place", path);
            forget->setToolTip(u"Remove it from the recent list"_s);
            connect(forget, &QPushButton::clicked, this, [this, path, folders] {
                QMetaObject::invokeMethod(
                    this, [this, path, folders] { emit forget_requested(path, folders); },
                    Qt::QueuedConnection);
            });
            row->addWidget(forget);
        }
        places_->addLayout(row);
    }
}

// Only looks on: the resize still reaches the tab widget, since the result is the base class's.
bool StartPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tabs_ && event->type() == QEvent::Resize)
        setGeometry(tabs_->rect());
    return QWidget::eventFilter(watched, event);
}

// Runs at each change of the current tab, which includes the first tab arriving and the last one
// going. Before showing, the page is fitted and raised above the tab widget's other children.
void StartPage::_follow_tabs()
{
    const bool empty = tabs_->count() == 0;
    if (empty) {
        setGeometry(tabs_->rect());
        raise();
    }
    setVisible(empty);
}

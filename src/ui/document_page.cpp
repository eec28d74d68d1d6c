/*
 * Builds a tab page that stacks a warning bar above a grid. The bar starts hidden and appears in
 * one of two forms, changed or deleted, which differ in their text and in the buttons they offer.
 * Clicks leave the bar as signals; nothing here acts on them or hides the bar afterwards. The page
 * gets its grid later through set_view, and of finds the way back from grid to page through the
 * widget parent.
 */
#include "document_page.h"

#include "custom_widgets/clean_table_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

DiskChangeBar::DiskChangeBar(QWidget *parent) : QFrame(parent)
{
    setObjectName(u"diskChangeBar"_s);
    setFrameShape(QFrame::StyledPanel);
    // Without this the Window colour set below would not be painted behind a child widget.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(255, 243, 205));
    colours.setColor(QPalette::WindowText, QColor(60, 45, 0));
    setPalette(colours);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);

    message = new QLabel(this);
    message->setObjectName(u"diskChangeMessage"_s);
    // A file name may hold characters such as < or &, which must show as they are, not as markup.
    message->setTextFormat(Qt::PlainText);
    reload_button = new QPushButton(u"Reload"_s, this);
    keep_button = new QPushButton(u"Keep Mine"_s, this);
    show_changes_button = new QPushButton(u"Show Changes"_s, this);
    reload_button->setToolTip(u"Read the file again, dropping the changes made here"_s);
    keep_button->setToolTip(u"Keep the table as it is here; saving writes it over the file"_s);
    show_changes_button->setToolTip(u"List what differs between the file on disk and the table here"_s);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(message, 1);
    for (QPushButton *button : {reload_button, keep_button, show_changes_button}) {
        // A click answers; typing never does, and never lands here.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        layout->addWidget(button);
    }
    connect(reload_button, &QPushButton::clicked, this, &DiskChangeBar::reload_requested);
    connect(keep_button, &QPushButton::clicked, this, &DiskChangeBar::keep_requested);
    connect(show_changes_button, &QPushButton::clicked, this, &DiskChangeBar::show_changes_requested);
    hide();
}

void DiskChangeBar::show_changed(const QString &file_name)
{
    message->setText(u"%1 was changed by another program."_s.arg(file_name));
    // An earlier show_deleted may have hidden these two, so they are shown again each time.
    reload_button->show();
    show_changes_button->show();
    show();
}

void DiskChangeBar::show_deleted(const QString &file_name)
{
    message->setText(
        u"%1 was deleted or moved by another program. Saving it will create it again."_s.arg(file_name));
    reload_button->hide();
    show_changes_button->hide();
    show();
}

DocumentPage::DocumentPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"documentPage"_s);
    bar_ = new DiskChangeBar(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar_);
}

// The view must not be null. As a child of the page, the grid is deleted with it.
void DocumentPage::set_view(CleanTableView *view)
{
    view_ = view;
    view->setParent(this);
    layout()->addWidget(view);
    setFocusProxy(view);
}

DocumentPage *DocumentPage::of(const CleanTableView *view)
{
    // Works only while the grid is a direct child of its page; any other parent gives null.
    return view ? qobject_cast<DocumentPage *>(view->parentWidget()) : nullptr;
}

/*
 * Collects what to find, what to put in its place and where to look, and shows the results and a
 * summary, without searching itself. The buttons emit request signals; whoever handles them reads
 * the inputs through the getters and reports back through `set_summary` and `results`. The folder
 * is kept apart from the combo box, whose second entry merely displays it, and `set_folder`
 * updates both together.
 */
#include "tables_search_pane.h"

#include "locations_list.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The values are the positions of the entries in `scope`, so the constructor has to add the items
// in this order.
enum Scope { OpenTables, Folder };

} // namespace

TablesSearchPane::TablesSearchPane(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"tablesSearchPane"_s);
    search_field = new QLineEdit(this);
    search_field->setObjectName(u"tablesSearchText"_s);
    search_field->setPlaceholderText(u"Text to find"_s);
    replace_field = new QLineEdit(this);
    replace_field->setObjectName(u"tablesReplaceText"_s);
    replace_field->setPlaceholderText(u"Replacement (for Replace…)"_s);
    whole_check = new QCheckBox(u"Whole cell"_s, this);
    case_check = new QCheckBox(u"Case sensitive"_s, this);
    scope = new QComboBox(this);
    scope->addItem(u"All open tables"_s);
    scope->addItem(u"Folder: (choose one)"_s);
    choose_folder_button = new QPushButton(u"Choose Folder…"_s, this);
    find_button = new QPushButton(u"Find"_s, this);
    find_button->setDefault(true);
    replace_button = new QPushButton(u"Replace…"_s, this);
    summary = new QLabel(this);
    // The summary can quote searched text, and anything like "<b>" in it must appear as typed and
    // not as markup.
    summary->setTextFormat(Qt::PlainText);
    summary->setWordWrap(true);
    results = new LocationsList(u"Text"_s, this);

    auto *form = new QFormLayout;
    form->addRow(u"Find:"_s, search_field);
    form->addRow(u"Replace with:"_s, replace_field);
    auto *options = new QHBoxLayout;
    options->addWidget(whole_check);
    options->addWidget(case_check);
    options->addStretch();
    form->addRow(options);
    auto *where = new QHBoxLayout;
    where->addWidget(scope, 1);
    where->addWidget(choose_folder_button);
    form->addRow(u"In:"_s, where);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(find_button);
    buttons->addWidget(replace_button);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(summary);
    layout->addWidget(results, 1);

    connect(find_button, &QPushButton::clicked, this, &TablesSearchPane::find_requested);
    // Return in the search field sends the same request as the Find button. The replacement field
    // has no such link, so Return there emits nothing from here.
    connect(search_field, &QLineEdit::returnPressed, this, &TablesSearchPane::find_requested);
    connect(replace_button, &QPushButton::clicked, this, &TablesSearchPane::replace_requested);
    connect(choose_folder_button, &QPushButton::clicked, this, &TablesSearchPane::choose_folder_requested);
    // A folder scope without a folder asks for one.
    connect(scope, &QComboBox::activated, this, [this](int index) {
        // `activated` follows a choice by the user, not a change made in code, so `set_folder`
        // does not set it off. It also comes when the entry already shown is picked again, so a
        // user who dismissed the question can bring it back.
        if (index == Folder && folder_.isEmpty())
            emit choose_folder_requested();
    });
}

QString TablesSearchPane::search_text() const
{
    return search_field->text();
}

QString TablesSearchPane::replacement() const
{
    return replace_field->text();
}

bool TablesSearchPane::whole_cell() const
{
    return whole_check->isChecked();
}

bool TablesSearchPane::case_sensitive() const
{
    return case_check->isChecked();
}

// Empty for the open tables, even if a folder was chosen earlier, and also while the folder entry
// is selected but has no path yet.
QString TablesSearchPane::folder() const
{
    return scope->currentIndex() == Folder ? folder_ : QString();
}

// Also switches the scope to the folder, so a chosen folder takes effect at once. `folder_` keeps
// the path as given; only the entry and its tooltip use the platform's separators.
void TablesSearchPane::set_folder(const QString &path)
{
    folder_ = path;
    scope->setItemText(Folder, u"Folder: %1"_s.arg(QDir::toNativeSeparators(path)));
    scope->setItemData(Folder, QDir::toNativeSeparators(path), Qt::ToolTipRole);
    scope->setCurrentIndex(Folder);
}

// Selects the old text too, so that typing replaces it.
void TablesSearchPane::focus_search()
{
    search_field->setFocus();
    search_field->selectAll();
}

void TablesSearchPane::set_summary(const QString &text)
{
    summary->setText(text);
}

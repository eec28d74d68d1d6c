// The bound file dialog: the metadata bindings, each tied to a file of the workspace panel when it lists one.

#include "bound_file_dialog.h"

#include "custom_widgets/widget_log.h"
#include "file_type_detection.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

// Beyond this many columns the display ends with a bullet counting the rest.
constexpr qsizetype shown_columns = 10;

// The last path component, empty for a binding without a table file.
QString file_name(const QString &path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).fileName();
}

} // namespace

BoundFileDialog::BoundFileDialog(const QStringList &workspace_files, QWidget *parent)
    : QDialog(parent), _workspace_files(workspace_files)
{
    // The order matters: init_ui creates file_list and connects its signal, and populate_files
    // then adds entries to that list.
    init_ui();
    populate_files();
}

void BoundFileDialog::init_ui()
{
    setWindowTitle(u"Select Morvane Data File"_s);
    setGeometry(200, 200, 800, 600);

    auto *layout = new QVBoxLayout(this);
    auto *splitter = new QSplitter(Qt::Horizontal, this);

    auto *list_pane = new QWidget(splitter);
    auto *list_layout = new QVBoxLayout(list_pane);
    list_layout->addWidget(new QLabel(u"Available Data Files:"_s, list_pane));
    file_list = new QListWidget(list_pane);
    list_layout->addWidget(file_list);

    auto *info_pane = new QWidget(splitter);
    auto *info_layout = new QVBoxLayout(info_pane);
    info_layout->addWidget(new QLabel(u"File Information:"_s, info_pane));
    metadata_display = new QTextEdit(info_pane);
    metadata_display->setReadOnly(true);
    metadata_display->setAcceptRichText(true);
    info_layout->addWidget(metadata_display);

    splitter->addWidget(list_pane);
    splitter->addWidget(info_pane);
    // The sizes are shares of the splitter's real width, so the panes start at about 3 to 5
    // whatever the margins take away.
    splitter->setSizes({300, 500});
    layout->addWidget(splitter);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    open_button = new QPushButton(u"Open File"_s, this);
    // Disabled until an entry is current, so the dialog can't be accepted without a selected
    // binding.
    open_button->setEnabled(false);
    buttons->addWidget(open_button);
    auto *cancel_button = new QPushButton(u"Cancel"_s, this);
    buttons->addWidget(cancel_button);
    layout->addLayout(buttons);

    connect(open_button, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
    // Selection only; activating an entry (double-click) is deliberately left unconnected.
    connect(file_list, &QListWidget::currentItemChanged, this, &BoundFileDialog::on_file_selected);
}

void BoundFileDialog::populate_files()
{
    // An exception is logged and goes no further: the dialog still opens, with the entries added
    // before the failure.
    try {
        // The map is ordered by its keys, the lower-cased base names, which is the order of the entries.
        const QMap<QString, DataFileBinding> &bindings = get_binding_manager().get_all_bindings();
        for (const DataFileBinding &found : bindings) {
            const DataFileBinding binding = _entry_binding(found);
            // With base name "armor" and table "/data/armor.txt" the entry reads "armor
            // (armor.txt)"; without a table file it reads "armor ()". Both texts go into one arg
            // call, so a "%1" inside a name is not taken for a placeholder.
            auto *item =
                new QListWidgetItem(u"%1 (%2)"_s.arg(binding.base_name, file_name(binding.txt_path)));
            // The entry carries its own copy of the binding, so a later selection needs neither
            // the manager nor the workspace list.
            item->setData(Qt::UserRole, QVariant::fromValue(binding));
            // The list widget takes ownership of the item.
            file_list->addItem(item);
        }
    } catch (const std::exception &e) {
        qCWarning(lcWidgets).noquote()
            << u"Error listing the metadata bindings: %1"_s.arg(QString::fromUtf8(e.what()));
    } catch (...) {
        qCWarning(lcWidgets).noquote() << u"Unexpected error listing the metadata bindings"_s;
    }
}

// Scans the workspace files in their order and stops at the first match, so of two files with the
// same base name in different folders the earlier one wins. Both sides are lower-cased: "Armor"
// and "armor" match.
DataFileBinding BoundFileDialog::_entry_binding(const DataFileBinding &binding) const
{
    const QString key = binding.base_name.toLower();
    for (const QString &path : _workspace_files) {
        if (file_base_name(path).toLower() == key) {
            // A copy shares the manager's metadata and leaves the manager's binding without a table file.
            DataFileBinding bound = binding;
            bound.txt_path = path;
            return bound;
        }
    }
    // Without a match the binding is returned as the manager holds it, and the entry still appears
    // in the list.
    return binding;
}

// Keeps three things in step: the selected binding, the state of the open button and the displayed
// text. A change to one branch needs its counterpart in the other.
void BoundFileDialog::on_file_selected(QListWidgetItem *current, QListWidgetItem * /*previous*/)
{
    try {
        // The list reports a null item when no entry is current any more; the binding must go too,
        // or the caller could read a stale one.
        if (!current) {
            selected_binding.reset();
            open_button->setEnabled(false);
            metadata_display->clear();
            return;
        }
        // Must be set before update_metadata_display, which reads the binding from this member and
        // takes no argument.
        selected_binding = current->data(Qt::UserRole).value<DataFileBinding>();
        open_button->setEnabled(true);
        // Comes last, so if building the text throws, the binding is already selected and the
        // button enabled: the file can be opened even though its metadata can't be shown.
        update_metadata_display();
    } catch (const std::exception &e) {
        qCWarning(lcWidgets).noquote()
            << u"Error showing the selected binding: %1"_s.arg(QString::fromUtf8(e.what()));
    } catch (...) {
        qCWarning(lcWidgets).noquote() << u"Unexpected error showing the selected binding"_s;
    }
}

void BoundFileDialog::update_metadata_display()
{
    if (selected_binding)
        metadata_display->setHtml(metadata_html(*selected_binding));
    else
        metadata_display->clear();
}

// Builds the text from the binding alone and touches no widget, so it can be called without a
// dialog. The name, data file and metadata file lines appear in every case; description and
// columns only when there is something to show.
QString BoundFileDialog::metadata_html(const DataFileBinding &binding)
{
    // Texts from the metadata go in as they are: markup in them is meant to take effect.
    QString html = u"<h3>"_s + binding.base_name + u"</h3>"_s;
    // A binding without a table file keeps this line, with nothing after the label.
    html += u"<p><strong>Data File:</strong> "_s + file_name(binding.txt_path) + u"</p>"_s;
    html += u"<p><strong>Metadata File:</strong> "_s + file_name(binding.json_path) + u"</p>"_s;

    const QString description = binding.get_description();
    // This exact sentence counts as no description. The comparison is literal, so a different
    // wording, even in case, would be displayed as a real description.
    if (!description.isEmpty() && description != u"No description available"_s)
        html += u"<p><strong>Description:</strong><br>"_s + description + u"</p>"_s;

    const QList<ColumnDescription> columns = binding.get_column_descriptions();
    if (!columns.isEmpty()) {
        html += u"<p><strong>Columns ("_s + QString::number(columns.size()) + u"):</strong></p>"_s;
        html += u"<ul>"_s;
        // first must not be asked for more elements than the list has, hence the minimum. With 13
        // columns, 10 are listed and the last bullet says "... and 3 more columns"; with exactly
        // 10 there is no such bullet.
        for (const ColumnDescription &column : columns.first(std::min(columns.size(), shown_columns)))
            html += u"<li><strong>"_s + column.name + u":</strong> "_s + column.description + u"</li>"_s;
        if (columns.size() > shown_columns)
            html += u"<li><em>... and "_s + QString::number(columns.size() - shown_columns) +
                    u" more columns</em></li>"_s;
        html += u"</ul>"_s;
    }
    return html;
}

// Column colours in the grid: the maps built from the settings, the colour commands, the custom
// palette, and the colours painted into cells and header sections, by pixels.

#include "custom_widgets/clean_table_view.h"
#include "custom_widgets/combo_box_delegate.h"
#include "custom_widgets/overlay_table_view.h"
#include "json_text.h"
#include "table_model.h"

#include "grid_fixture.h"
#include "test_support.h"
#include "window_fixture.h"

#include <QDir>
#include <QHeaderView>
#include <QScopeGuard>
#include <QTabWidget>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace grid_fixture;

namespace {

/** A grid over a table of `columns` named as given, three rows of short texts. */
struct ColourGrid {
    // The members are destroyed in reverse order, so the view goes before the model it points to,
    // and the model before its table. Keep this order when adding members.
    std::shared_ptr<TableData> table;
    std::unique_ptr<TableModel> model;
    std::unique_ptr<CleanTableView> view;

    // visualRect answers in viewport coordinates, while the images are grabbed from the whole
    // view. Mapping to the view adds the space taken by the headers, so the result can index such
    // an image directly. The default offset lands a few pixels inside the cell, clear of its edge.
    QPoint cell_point(int row, int col, QPoint offset = {3, 3}) const
    {
        const QRect rect = view->visualRect(model->index(row, col));
        return view->viewport()->mapTo(view.get(), rect.topLeft() + offset);
    }
    // Like cell_point, but the position comes from the header, whose sections start at y 0 of its
    // own area and shift with horizontal scrolling.
    QPoint header_point(int col, QPoint offset = {3, 3}) const
    {
        QHeaderView *header = view->horizontalHeader();
        return header->mapTo(view.get(), QPoint(header->sectionViewportPosition(col), 0) + offset);
    }
};

// Settings must be written before this call: the tests compare the colour maps right after it,
// without asking for a rebuild. `text` fills every cell, and repeated column names are allowed.
ColourGrid make_colour_grid(const QStringList &columns, const QString &text = u"MMM"_s)
{
    QList<QStringList> rows;
    for (int r = 0; r < 3; ++r)
        rows.append(QStringList(columns.size(), text));
    ColourGrid grid;
    grid.table = std::make_shared<TableData>(TableData::from_texts(columns, rows));
    grid.model = std::make_unique<TableModel>(grid.table);
    grid.view = std::make_unique<CleanTableView>();
    // Guide lines drawn over the grid could change the pixels that the tests read.
    grid.view->setCrosshairGuidesEnabled(false);
    grid.view->setModel(grid.model.get());
    grid.view->resize(700, 200);
    return grid;
}

// The argument goes in as raw JSON and must be a complete value: `{}` gives {"settings": {}}.
// Damaged settings are written the same way, as long as the text itself is valid JSON.
void write_settings(const QString &settings_json)
{
    write_bytes(QDir::current().absoluteFilePath(u"config.json"_s),
                u"{\"settings\": %1}"_s.arg(settings_json).toUtf8());
}

// Reads the file again on each call, so a test sees what was really written and not what the view
// holds in memory. The answer is a JSON null when there is no document, no "settings" or no such
// key.
ordered_json stored_setting(const char *key)
{
    const std::optional<ordered_json> document =
        read_json_file(QDir::current().absoluteFilePath(u"config.json"_s));
    if (!document || !document->contains("settings"))
        return nullptr;
    return (*document)["settings"].value(key, ordered_json());
}

// One comparable line for a whole map, such as "1=#ffcdd2 3=#ff0000"; an empty map gives an empty
// text. name() writes lower-case #rrggbb, so "red" in the settings is expected as #ff0000.
QString map_text(const QHash<int, QColor> &map)
{
    // QHash has no fixed order, so the keys are sorted to make the text the same on every run.
    QList<int> columns = map.keys();
    std::sort(columns.begin(), columns.end());
    QStringList parts;
    for (int col : columns)
        parts.append(u"%1=%2"_s.arg(col).arg(map.value(col).name()));
    return parts.join(u' ');
}

// A default-constructed palette is the application's own, so this follows the platform's theme
// instead of assuming black. It needs the application object to exist.
QColor plain_text()
{
    return QPalette().color(QPalette::Text);
}

/** How many pixels of `colour` the rectangle of `image` holds. */
int count_pixels(const QImage &image, const QRect &rect, const QColor &colour)
{
    // Only exact matches count, so the blended pixels at the edges of smoothed letters are left
    // out. The rectangle must lie inside the image.
    int count = 0;
    // bottom() and right() of a QRect are the last row and column inside it, hence <= and not <.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += image.pixel(x, y) == colour.rgb();
    }
    return count;
}

} // namespace

// QtTest runs the private slots as tests and takes the rows of each from the slot of the same name
// ending in _data. init and cleanup run around every single row. All tests share one working
// directory and its config.json, so each writes the settings it needs before it builds a view.
class TestColumnColorsGrid : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void maps_from_settings_data();
    void maps_from_settings();
    void colour_commands_data();
    void colour_commands();
    void unnamed_column_cannot_be_coloured();
    void palette_data();
    void palette();
    void palette_with_a_non_text_entry();
    void custom_colour_goes_first_in_the_choices();
    void coloured_cell_and_header_pixels();
    void text_colour_data();
    void text_colour();
    void colours_switched_off_and_on();
    void colour_follows_its_column();
    void colour_shows_in_another_file_after_tab_switch();
    void value_list_column_keeps_plain_cells();

private:
    // Stays the current directory for the whole run, so relative names such as config.json lead
    // here.
    ScratchDir workdir_;
    QString previous_dir_;
};

void TestColumnColorsGrid::initTestCase()
{
    previous_dir_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workdir_.path())); // every grid reads config.json from the working directory
}

void TestColumnColorsGrid::init()
{
    fail_on_qt_warnings();
}

// Runs after each row, also after a failed one, so no row sees the settings of the row before. A
// row that wrote no file is fine: the result of the removal is not checked.
void TestColumnColorsGrid::cleanup()
{
    QFile::remove(workdir_.file(u"config.json"_s));
}

void TestColumnColorsGrid::maps_from_settings_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("backgrounds");
    QTest::addColumn<QString>("texts");

    // Columns: 0 "Name", 1 "Level", 2 "LEVEL", 3 " hp ", 4 "".
    QTest::newRow("no settings") << u"{}"_s << QString() << QString();
    // Names are matched trimmed and without regard to case: "Level" and "LEVEL" both find "level",
    // and " hp " finds "hp". One entry can therefore colour several columns.
    QTest::newRow("same key, any case and spaces")
        << uR"({"column_color_overrides": {"level": {"bg": "#FFCDD2"}, "hp": {"bg": "red", "fg": "#00ff00"}}})"_s
        << u"1=#ffcdd2 2=#ffcdd2 3=#ff0000"_s << u"3=#00ff00"_s;
    QTest::newRow("text colour only")
        << uR"({"column_color_overrides": {"name": {"fg": "#123456"}}})"_s << QString() << u"0=#123456"_s;
    // A text that names no colour must leave the column out of the map, not put an invalid colour
    // in it.
    QTest::newRow("not a colour name")
        << uR"({"column_color_overrides": {"name": {"bg": "reddish"}}})"_s << QString() << QString();
    // Two kinds of damage in one row: a plain text where an object belongs, and an empty colour
    // inside a proper object.
    QTest::newRow("entry not an object")
        << uR"({"column_color_overrides": {"name": "#FFCDD2", "level": {"bg": ""}}})"_s << QString()
        << QString();
    QTest::newRow("overrides not an object")
        << uR"({"column_color_overrides": ["name"]})"_s << QString() << QString();
    // Column 4 has an empty name and the settings hold an entry under the empty key, yet the two
    // must not meet.
    QTest::newRow("empty name never matches")
        << uR"({"column_color_overrides": {"": {"bg": "#FFCDD2"}}})"_s << QString() << QString();
    // The switch empties the maps even though the stored entry is valid.
    QTest::newRow("colours switched off")
        << uR"({"enable_column_colors": false, "column_color_overrides": {"level": {"bg": "#FFCDD2"}}})"_s
        << QString() << QString();
}

// Covers the maps as they stand after construction and setModel, before any command. Backgrounds
// and text colours are compared apart, since a column may have either one without the other.
void TestColumnColorsGrid::maps_from_settings()
{
    QFETCH(QString, settings);
    QFETCH(QString, backgrounds);
    QFETCH(QString, texts);
    write_settings(settings);
    ColourGrid grid = make_colour_grid({u"Name"_s, u"Level"_s, u"LEVEL"_s, u" hp "_s, QString()});
    QCOMPARE(map_text(grid.view->_column_color_map), backgrounds);
    QCOMPARE(map_text(grid.view->_column_text_color_map), texts);
}

// A command is a word, then a space and the colour for "bg" and "fg"; "clear" and "clear_fg" take
// none. `expected` is the whole stored object afterwards, so changes to other entries show up too.
void TestColumnColorsGrid::colour_commands_data()
{
    QTest::addColumn<QString>("overrides");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected");

    // The second entry, "name", is there to prove that a command on "level" leaves its neighbours
    // alone.
    const QString both = uR"({"level": {"bg": "#FFCDD2", "fg": "#000000"}, "name": {"bg": "#BBDEFB"}})"_s;
    QTest::newRow("set background keeps text colour")
        << both << u"bg #123456"_s
        << uR"({"level":{"bg":"#123456","fg":"#000000"},"name":{"bg":"#BBDEFB"}})"_s;
    QTest::newRow("set text colour keeps background")
        << both << u"fg #ffffff"_s
        << uR"({"level":{"bg":"#FFCDD2","fg":"#ffffff"},"name":{"bg":"#BBDEFB"}})"_s;
    QTest::newRow("set on a new key") << u"{}"_s << u"bg #FFF9C4"_s << uR"({"level":{"bg":"#FFF9C4"}})"_s;
    // The plain text cannot hold a "fg" field, so it is replaced by a new object and the old value
    // is lost.
    QTest::newRow("set over an entry that is not an object")
        << uR"({"level": "#FFCDD2"})"_s << u"fg #000000"_s << uR"({"level":{"fg":"#000000"}})"_s;
    // The space with nothing after it makes the argument empty, and the stored entries must come
    // out as they went in.
    QTest::newRow("empty colour does nothing") << both << u"bg "_s << both;
    QTest::newRow("clear removes text colour too") << both << u"clear"_s << uR"({"name":{"bg":"#BBDEFB"}})"_s;
    QTest::newRow("clear text colour keeps background")
        << both << u"clear_fg"_s << uR"({"level":{"bg":"#FFCDD2"},"name":{"bg":"#BBDEFB"}})"_s;
    // The entry stays as an empty object when its last field goes. Only the full clear removes the
    // key itself.
    QTest::newRow("clear text colour leaves an empty entry")
        << uR"({"level": {"fg": "#000000"}})"_s << u"clear_fg"_s << uR"({"level":{}})"_s;
}

// Commands on column 1, "Level", which shares its key with column 2, "LEVEL".
void TestColumnColorsGrid::colour_commands()
{
    QFETCH(QString, overrides);
    QFETCH(QString, command);
    QFETCH(QString, expected);
    write_settings(u"{\"column_color_overrides\": %1}"_s.arg(overrides));
    ColourGrid grid = make_colour_grid({u"Name"_s, u"Level"_s, u"LEVEL"_s});

    // Everything after the first space: "bg #123456" gives "#123456", while "bg " and "clear" give
    // an empty text.
    const QString argument = command.section(u' ', 1);
    // "clear" is compared as a whole word, so "clear_fg" does not match it and reaches the last
    // branch.
    if (command.startsWith(u"bg"_s))
        grid.view->set_column_color_for_index(1, argument);
    else if (command.startsWith(u"fg"_s))
        grid.view->set_column_text_color_for_index(1, argument);
    else if (command == u"clear"_s)
        grid.view->clear_column_color_for_index(1);
    else
        grid.view->clear_column_text_color_for_index(1);

    const ordered_json stored = stored_setting("column_color_overrides");
    // Parsing and dumping the expected text removes its spaces, so both sides have the same form.
    // ordered_json keeps the order of keys, so an entry that moved would fail as well.
    const ordered_json wanted = ordered_json::parse(expected.toStdString());
    QCOMPARE(QString::fromStdString(stored.dump()), QString::fromStdString(wanted.dump()));
    // Both columns of the name show what is stored at once.
    QCOMPARE(grid.view->_column_color_map.value(1), grid.view->_column_color_map.value(2));
    // value() gives an invalid colour for a missing column, so the two sides are also equal when
    // neither column has a text colour.
    QCOMPARE(grid.view->_column_text_color_map.value(1), grid.view->_column_text_color_map.value(2));
    const auto entry = wanted.find("level");
    // Ties the map to the stored entry. After "clear" there is no "level" entry and after the last
    // row it has no "bg"; in both cases column 1 must be absent, not present with an invalid
    // colour.
    QCOMPARE(grid.view->_column_color_map.contains(1), entry != wanted.end() && entry->contains("bg"));
}

// The settings already hold an entry under the empty key, so a command that used the empty name as
// a key would change or remove it and be noticed.
void TestColumnColorsGrid::unnamed_column_cannot_be_coloured()
{
    write_settings(uR"({"column_color_overrides": {"": {"bg": "#FFCDD2"}}})"_s);
    ColourGrid grid = make_colour_grid({u"Name"_s, QString()});
    // Comparing the raw bytes also catches a file rewritten with the same values in another
    // layout.
    const QByteArray before = read_bytes(workdir_.file(u"config.json"_s));
    grid.view->set_column_color_for_index(1, u"#123456"_s);
    grid.view->set_column_text_color_for_index(1, u"#123456"_s);
    grid.view->clear_column_color_for_index(1);
    grid.view->clear_column_text_color_for_index(1);
    grid.view->set_column_color_for_index(7, u"#123456"_s); // no such column
    QCOMPARE(read_bytes(workdir_.file(u"config.json"_s)), before);
    QVERIFY(grid.view->_column_color_map.isEmpty());
}

void TestColumnColorsGrid::palette_data()
{
    QTest::addColumn<QStringList>("palette");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QStringList>("expected");

    // "#000001" to "#000012", numbered in decimal and padded to two digits. Twelve is the full
    // size of the palette.
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve.append(u"#0000%1"_s.arg(i, 2, 10, QChar(u'0')));
    QTest::newRow("into an empty palette") << QStringList() << u" #abcdef "_s << QStringList{u"#abcdef"_s};
    // The newest colour stands first, so the last one is dropped: "#ffffff" followed by "#000001"
    // to "#000011" makes twelve again.
    QTest::newRow("thirteenth drops the oldest")
        << twelve << u"#ffffff"_s << (QStringList{u"#ffffff"_s} + twelve.first(11));
    // Both spellings of the colour leave their old places and the new spelling goes in front, so
    // four entries become three.
    QTest::newRow("another letter case moves it to the front once")
        << QStringList{u"#123456"_s, u"#ABCDEF"_s, u"#00ff00"_s, u"#abcdef"_s} << u"#AbCdEf"_s
        << QStringList{u"#AbCdEf"_s, u"#123456"_s, u"#00ff00"_s};
    QTest::newRow("already first") << QStringList{u"#123456"_s} << u"#123456"_s << QStringList{u"#123456"_s};
}

// The palette belongs to the settings and not to a table, so a view without a model is enough.
void TestColumnColorsGrid::palette()
{
    QFETCH(QStringList, palette);
    QFETCH(QString, added);
    QFETCH(QStringList, expected);
    ordered_json stored = ordered_json::array();
    for (const QString &colour : palette)
        stored.push_back(colour.toStdString());
    write_settings(u"{\"custom_column_color_palette\": %1}"_s.arg(QString::fromStdString(stored.dump())));

    CleanTableView view;
    // True is expected in each row, also where the colour is already first and the list stays the
    // same.
    QVERIFY(view._add_custom_color_to_palette(added));
    QStringList written;
    // A missing setting comes back as null, which loops zero times; the comparison below then
    // fails on the empty list.
    for (const ordered_json &colour : stored_setting("custom_column_color_palette"))
        written.append(QString::fromStdString(colour.get<std::string>()));
    QCOMPARE(written, expected);
}

// The colour dialog's choice changes neither the palette nor the column when the palette is damaged.
void TestColumnColorsGrid::palette_with_a_non_text_entry()
{
    write_settings(uR"({"custom_column_color_palette": ["#123456", 7]})"_s);
    ColourGrid grid = make_colour_grid({u"Name"_s});
    // The number 7 makes the palette unusable. Bytes and map are both checked, so a colour stored
    // for the column while the palette was refused would be found.
    const QByteArray before = read_bytes(workdir_.file(u"config.json"_s));
    grid.view->apply_custom_column_color(0, QColor(u"#ABCDEF"_s));
    QCOMPARE(read_bytes(workdir_.file(u"config.json"_s)), before);
    QVERIFY(grid.view->_column_color_map.isEmpty());
}

void TestColumnColorsGrid::custom_colour_goes_first_in_the_choices()
{
    write_settings(uR"({"custom_column_color_palette": ["#ffcdd2"]})"_s);
    ColourGrid grid = make_colour_grid({u"Name"_s});
    // 18, 52 and 86 are 0x12, 0x34 and 0x56, so the same colour appears as "#123456" in the
    // settings and in the choices.
    grid.view->apply_custom_column_color(0, QColor(18, 52, 86));
    QCOMPARE(grid.view->_column_color_map.value(0), QColor(18, 52, 86));
    QCOMPARE(stored_setting("column_color_overrides").dump(), R"({"name":{"bg":"#123456"}})");
    // The default "#FFCDD2" stands once, in the custom place.
    QCOMPARE(grid.view->column_color_choices(),
             (QStringList{u"#123456"_s, u"#ffcdd2"_s, u"#F8BBD0"_s, u"#E1BEE7"_s, u"#D1C4E9"_s, u"#BBDEFB"_s,
                          u"#B3E5FC"_s, u"#B2EBF2"_s, u"#C8E6C9"_s, u"#FFF9C4"_s, u"#FFE0B2"_s}));
}

void TestColumnColorsGrid::coloured_cell_and_header_pixels()
{
    write_settings(uR"({"column_color_overrides": {"level": {"bg": "#FFCDD2"}}})"_s);
    ColourGrid grid = make_colour_grid({u"Name"_s, u"Level"_s, u"LEVEL"_s});
    QVERIFY(show_and_wait(grid.view.get()));
    const QColor colour(u"#FFCDD2"_s);
    // One image of the whole view serves cells and header, as both point helpers answer in the
    // view's coordinates.
    const QImage image = grab_image(grid.view.get());
    for (int col : {1, 2}) {
        QCOMPARE(QColor(image.pixel(grid.cell_point(1, col))), colour);
        QCOMPARE(QColor(image.pixel(grid.header_point(col))), colour);
    }
    // Column 0 has no entry and serves as the control: without it, a grid painted in one colour
    // all over would pass.
    QVERIFY(QColor(image.pixel(grid.cell_point(1, 0))) != colour);
    QVERIFY(QColor(image.pixel(grid.header_point(0))) != colour);
}

void TestColumnColorsGrid::text_colour_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("contrast");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<bool>("header_coloured"); // the header's name is drawn in `text` on the colour

    const QColor plain = plain_text();
    // The luminance is 0.299 red + 0.587 green + 0.114 blue: 76.245 + 146.163 + 22.344 = 244.752,
    // bright enough for black text. The dark blue gives 5.382 + 30.524 + 9.804 = 45.71, so white.
    QTest::newRow("light yellow, luminance 244.752")
        << uR"({"bg": "#FFF9C4"})"_s << true << QColor(Qt::black) << true;
    QTest::newRow("dark blue, luminance 45.71")
        << uR"({"bg": "#123456"})"_s << true << QColor(Qt::white) << true;
    // For a grey the weights add up to one, so the luminance is the grey level itself. This row
    // and the next pin the limit from both sides: 186 still gets white text and 187 gets black.
    QTest::newRow("grey 186 is not above the threshold")
        << uR"({"bg": "#bababa"})"_s << true << QColor(Qt::white) << true;
    QTest::newRow("grey 187") << uR"({"bg": "#bbbbbb"})"_s << true << QColor(Qt::black) << true;
    // The contrast rule alone would choose black on this yellow, so red proves which of the two
    // has priority.
    QTest::newRow("own text colour wins")
        << uR"({"bg": "#FFF9C4", "fg": "#ff0000"})"_s << true << QColor(Qt::red) << true;
    QTest::newRow("own text colour without the contrast rule")
        << uR"({"bg": "#123456", "fg": "#00ff00"})"_s << false << QColor(Qt::green) << true;
    // The header takes up a text colour only together with a background, so its name must not turn
    // red here.
    QTest::newRow("text colour without background")
        << uR"({"fg": "#ff0000"})"_s << true << QColor(Qt::red) << false;
    // Without the rule, cells keep the default text colour and the header the button-text colour.
    QTest::newRow("contrast rule off") << uR"({"bg": "#123456"})"_s << false << plain << true;
}

void TestColumnColorsGrid::text_colour()
{
    QFETCH(QString, entry);
    QFETCH(bool, contrast);
    QFETCH(QColor, text);
    QFETCH(bool, header_coloured);
    write_settings(
        u"{\"high_contrast_column_text_enabled\": %1, \"column_color_overrides\": {\"hp\": %2}}"_s.arg(
            contrast ? u"true"_s : u"false"_s, entry));
    ColourGrid grid = make_colour_grid({u"hp"_s, u"other"_s});
    QFont font = grid.view->font();
    // Large bold letters have strokes wide enough to leave solid pixels of the exact text colour,
    // which is all that count_pixels counts. The column width and row height below make room for
    // them.
    font.setPixelSize(22);
    font.setBold(true);
    grid.view->setFont(font);
    grid.view->horizontalHeader()->setFont(font);
    grid.view->setColumnWidth(0, 150);
    grid.view->verticalHeader()->setDefaultSectionSize(40);
    QVERIFY(show_and_wait(grid.view.get()));
    // A selected or current cell may be painted in other colours. This comes after showing because
    // an item view can pick a current cell when it gets the focus.
    grid.view->selectionModel()->clearCurrentIndex();
    grid.view->clearSelection();

    const QImage image = grab_image(grid.view.get());
    // The colour that a wrong choice would most likely paint: black for white text and for the
    // coloured ones, white for black text.
    const QColor opposite = text == QColor(Qt::black) ? QColor(Qt::white) : QColor(Qt::black);
    // A zero offset gives the corner itself, so the rectangle covers the entire cell in image
    // coordinates.
    const QRect cell(grid.cell_point(1, 0, {0, 0}), grid.view->visualRect(grid.model->index(1, 0)).size());
    QVERIFY(count_pixels(image, cell, text) > 10);
    QCOMPARE(count_pixels(image, cell, opposite), 0);
    QHeaderView *header = grid.view->horizontalHeader();
    const QRect section(grid.header_point(0, {0, 0}), QSize(header->sectionSize(0), header->height()));
    if (header_coloured) {
        QCOMPARE(QColor(image.pixel(grid.header_point(0))), grid.view->_column_color_map.value(0));
        const QColor name = text == plain_text() ? grid.view->palette().color(QPalette::ButtonText) : text;
        QVERIFY(count_pixels(image, section, name) > 10);
    } else {
        // No pixel at all in the text colour, as the header is drawn without the column's colours
        // here.
        QCOMPARE(count_pixels(image, section, text), 0);
    }
}

void TestColumnColorsGrid::colours_switched_off_and_on()
{
    write_settings(uR"({"enable_column_colors": false})"_s);
    ColourGrid grid = make_colour_grid({u"Name"_s, u"Level"_s});
    QVERIFY(show_and_wait(grid.view.get()));
    const QColor colour(u"#BBDEFB"_s);

    // The command still stores the colour; nothing shows it while colours are off.
    grid.view->set_column_color_for_index(1, colour.name());
    // The colour is stored in the spelling it was given, and name() writes lower case.
    QCOMPARE(stored_setting("column_color_overrides").dump(), R"({"level":{"bg":"#bbdefb"}})");
    QVERIFY(grid.view->_column_color_map.isEmpty());
    QVERIFY(QColor(grab_image(grid.view.get()).pixel(grid.cell_point(1, 1))) != colour);

    // A separate object changes the file, which the view does not learn from this call, so the
    // rebuild must follow before the grid is grabbed.
    ConfigManager(u"config.json"_s).set_setting(u"enable_column_colors"_s, true);
    grid.view->rebuild_column_color_map_from_config();
    const QImage image = grab_image(grid.view.get());
    QCOMPARE(QColor(image.pixel(grid.cell_point(1, 1))), colour);
    QCOMPARE(QColor(image.pixel(grid.header_point(1))), colour);
}

void TestColumnColorsGrid::colour_follows_its_column()
{
    write_settings(uR"({"column_color_overrides": {"level": {"bg": "#FFCDD2"}}})"_s);
    ColourGrid grid = make_colour_grid({u"Name"_s, u"Level"_s});
    QCOMPARE(map_text(grid.view->_column_color_map), u"1=#ffcdd2"_s);

    // The map is keyed by position, so an insertion before "Level" has to move its entry from 1 to
    // 2, and the removal of column 0 back to 1. The test calls no rebuild itself: the view must
    // react to the model's changes.
    QVERIFY(grid.model->insert_named_column(1, u"NewColumn1"_s));
    QCOMPARE(map_text(grid.view->_column_color_map), u"2=#ffcdd2"_s);
    QVERIFY(grid.model->removeColumns(0, 1));
    QCOMPARE(map_text(grid.view->_column_color_map), u"1=#ffcdd2"_s);
}

void TestColumnColorsGrid::colour_shows_in_another_file_after_tab_switch()
{
    WindowFixture fixture;
    fixture.enter();
    // A failing QVERIFY returns from the function at once, and the guard still runs leave() then.
    // It is declared after the fixture and so runs before the fixture is destroyed.
    const auto leave = qScopeGuard([&fixture] { fixture.leave(); });
    EditorWindow &w = fixture.make_window();
    // The column has another position and a leading space here, " name" at 1 against "Name" at 0,
    // so a match must go by the key and not by the index.
    CleanTableView *other = fixture.open_table_for_editing(u"b.txt"_s, "id\t name\n1\tx\n");
    CleanTableView *first = fixture.open_table_for_editing(u"a.txt"_s, "Name\tid\nx\t1\n");
    QVERIFY(other && first && other != first);

    first->set_column_color_for_index(0, u"#FFCDD2"_s);
    QCOMPARE(map_text(first->_column_color_map), u"0=#ffcdd2"_s);
    // The colour is already in the shared settings, but this grid is rebuilt only when its tab is
    // shown.
    QVERIFY(other->_column_color_map.isEmpty());
    w._show_tab_of(other);
    QCOMPARE(map_text(other->_column_color_map), u"1=#ffcdd2"_s);
}

// A value-list column's cells are painted by its own delegate, without colours; its header keeps them,
// and the first-column pane paints column 0 with its colours.
void TestColumnColorsGrid::value_list_column_keeps_plain_cells()
{
    write_settings(uR"({"column_color_overrides": {"act": {"bg": "#C8E6C9"}, "name": {"bg": "#C8E6C9"}}})"_s);
    ColourGrid grid = make_colour_grid({u"Name"_s, u"Act"_s});
    // Column 0 gets a value-list delegate as well, so a coloured pixel there can come only from
    // the pane and not from the cell beneath it.
    grid.view->setItemDelegateForColumn(0, new ComboBoxDelegate(grid.view.get(), {u"a"_s}));
    grid.view->setItemDelegateForColumn(1, new ComboBoxDelegate(grid.view.get(), {u"0"_s, u"1"_s}));
    grid.view->set_first_column_frozen(true);
    QVERIFY(show_and_wait(grid.view.get()));
    const QColor colour(u"#C8E6C9"_s);

    const QImage image = grab_image(grid.view.get());
    QVERIFY(QColor(image.pixel(grid.cell_point(1, 1))) != colour);
    QCOMPARE(QColor(image.pixel(grid.header_point(1))), colour);
    QCOMPARE(QColor(image.pixel(grid.cell_point(1, 0))), colour); // the pane's cell lies on top
}

// Creates the application object that widgets need and runs the class. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestColumnColorsGrid)
#include "tst_column_colors_grid.moc"

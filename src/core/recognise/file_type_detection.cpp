// Recognising which of the game's tables a file is: by name, by base name, by column fingerprints and
// by header patterns, in that order.

#include "file_type_detection.h"

#include "console.h"
#include "file_io.h"
#include "json_text.h"
#include "windows_1252.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

// detect_file_type compares these names with a lower-cased file name and cuts four characters to
// get the base name, so each name must be in lower case and end in ".txt". Rows may share a type,
// as the first two do. Keep the array size equal to the number of rows: a left-over empty row
// would not have four characters to cut.
const std::array<KnownFile, 69> known_files = {{
    {u"cubemain.txt", u"cubemain", u"CubeMain"},
    {u"cubemainworking.txt", u"cubemain", u"CubeMain"},
    {u"armor.txt", u"armor", u"armor"},
    {u"weapons.txt", u"weapons", u"weapons"},
    {u"misc.txt", u"misc", u"misc"},
    {u"itemstatcost.txt", u"itemstatcost", u"ItemStatCost"},
    {u"itemtypes.txt", u"itemtypes", u"ItemTypes"},
    {u"charstats.txt", u"charstats", u"charstats"},
    {u"skills.txt", u"skills", u"skills"},
    {u"levels.txt", u"levels", u"Levels"},
    {u"monstats.txt", u"monstats", u"monstats"},
    {u"treasureclassex.txt", u"treasureclassex", u"TreasureClassEx"},
    {u"uniqueitems.txt", u"uniqueitems", u"UniqueItems"},
    {u"setitems.txt", u"setitems", u"SetItems"},
    {u"magicprefix.txt", u"magicprefix", u"MagicPrefix"},
    {u"magicsuffix.txt", u"magicsuffix", u"MagicSuffix"},
    {u"automagic.txt", u"automagic", u"AutoMagic"},
    {u"runes.txt", u"runes", u"Runes"},
    {u"experience.txt", u"experience", u"experience"},
    {u"gamble.txt", u"gamble", u"Gamble"},
    {u"hireling.txt", u"hireling", u"Hireling"},
    {u"missiles.txt", u"missiles", u"Missiles"},
    {u"properties.txt", u"properties", u"Properties"},
    {u"skilldesc.txt", u"skilldesc", u"Skilldesc"},
    {u"states.txt", u"states", u"states"},
    {u"monprop.txt", u"monprop", u"MonProp"},
    {u"monlvl.txt", u"monlvl", u"MonLvl"},
    {u"monstats2.txt", u"monstats2", u"MonStats2"},
    {u"montype.txt", u"montype", u"MonType"},
    {u"monumod.txt", u"monumod", u"MonUMod"},
    {u"pettype.txt", u"pettype", u"PetType"},
    {u"sets.txt", u"sets", u"Sets"},
    {u"difficultylevels.txt", u"difficultylevels", u"DifficultyLevels"},
    {u"itemratio.txt", u"itemratio", u"ItemRatio"},
    {u"skillcalc.txt", u"skillcalc", u"SkillCalc"},
    {u"monai.txt", u"monai", u"MonAi"},
    {u"actinfo.txt", u"actinfo", u"actinfo"},
    {u"automap.txt", u"automap", u"AutoMap"},
    {u"belts.txt", u"belts", u"belts"},
    {u"books.txt", u"books", u"books"},
    {u"gems.txt", u"gems", u"gems"},
    {u"hirelingdesc.txt", u"hirelingdesc", u"hirelingdesc"},
    {u"inventory.txt", u"inventory", u"inventory"},
    {u"levelgroups.txt", u"levelgroups", u"LevelGroups"},
    {u"lvlmaze.txt", u"lvlmaze", u"LvlMaze"},
    {u"lvlprest.txt", u"lvlprest", u"LvlPrest"},
    {u"lvlsub.txt", u"lvlsub", u"LvlSub"},
    {u"lvltypes.txt", u"lvltypes", u"LvlTypes"},
    {u"lvlwarp.txt", u"lvlwarp", u"LvlWarp"},
    {u"monequip.txt", u"monequip", u"monequip"},
    {u"monpreset.txt", u"monpreset", u"MonPreset"},
    {u"monseq.txt", u"monseq", u"monseq"},
    {u"monsounds.txt", u"monsounds", u"monsounds"},
    {u"npc.txt", u"npc", u"npc"},
    {u"objects.txt", u"objects", u"objects"},
    {u"objgroup.txt", u"objgroup", u"objgroup"},
    {u"objpreset.txt", u"objpreset", u"objpreset"},
    {u"overlay.txt", u"overlay", u"Overlay"},
    {u"qualityitems.txt", u"qualityitems", u"QualityItems"},
    {u"rareprefix.txt", u"rareprefix", u"RarePrefix"},
    {u"raresuffix.txt", u"raresuffix", u"RareSuffix"},
    {u"shrines.txt", u"shrines", u"shrines"},
    {u"soundenviron.txt", u"soundenviron", u"SoundEnviron"},
    {u"sounds.txt", u"sounds", u"sounds"},
    {u"superuniques.txt", u"superuniques", u"SuperUniques"},
    {u"uniqueappellation.txt", u"uniqueappellation", u"UniqueAppellation"},
    {u"uniquesuffix.txt", u"uniquesuffix", u"UniqueSuffix"},
    {u"uniquetitle.txt", u"uniquetitle", u"UniqueTitle"},
    {u"wanderingmon.txt", u"wanderingmon", u"wanderingmon"},
}};

// Searched from the top for a pattern contained in a header field, so order decides. "treasure
// class" must stand before "class", which it contains. A field "classname" matches "name" first
// and counts as generic_data. Patterns are in lower case because the field is lowered before the
// search.
const std::array<HeaderPattern, 10> common_patterns = {{
    {u"index", u"generic_data"},
    {u"name", u"generic_data"},
    {u"code", u"item_data"},
    {u"type", u"item_data"},
    {u"level", u"character_data"},
    {u"stat", u"stat_data"},
    {u"treasure class", u"treasure_data"},
    {u"class", u"character_data"},
    {u"input", u"recipe_data"},
    {u"output", u"recipe_data"},
}};

namespace {

// These four words are compared as text to steer detection, with `none` standing for no usable
// evidence, so results should be built from these constants.
const QString high = u"high"_s;
const QString medium = u"medium"_s;
const QString low = u"low"_s;
const QString none = u"none"_s;

// White space around header lines and names: Qt's spaces and the information separators U+001C to U+001F.
bool is_white(QChar c)
{
    // QChar::isSpace does not count U+001C to U+001F, hence the second test.
    return c.isSpace() || (c.unicode() >= 0x1C && c.unicode() <= 0x1F);
}

// Returns a view into the caller's text, not a copy, so that text must outlive the result.
QStringView trimmed_white(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && is_white(text[begin]))
        ++begin;
    while (end > begin && is_white(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// Trailing slashes are dropped first, so "data/armor.txt/" gives "armor.txt". Without a slash
// lastIndexOf returns -1, and adding 1 makes the slice start at 0, which keeps the whole path.
QString last_path_component(const QString &file_path)
{
    QStringView path(file_path);
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path.sliced(path.lastIndexOf(u'/') + 1).toString();
}

// Check `error` before using `lines`: when a later line fails to decode, the lines decoded before
// it are still in the list.
struct LinesRead {
    QStringList lines;
    QString error; // set when the file could not be opened, read or decoded
};

// The first `count` lines of the file (fewer when it ends sooner), decoded as windows-1252. A line ends
// at LF, CR or CR LF. Only the bytes of these lines are decoded, so a file whose undefined byte comes
// later still answers.
LinesRead read_first_lines(const QString &file_path, qsizetype count)
{
    LinesRead read;
    QFile file(file_path);
    if (std::optional<QString> error = open_for_reading(file)) {
        read.error = *error;
        return read;
    }

    QList<QByteArray> raw_lines;
    // Bytes read from the file but not yet split into lines.
    QByteArray pending;
    qsizetype scanned = 0; // bytes of `pending` known to hold no line end
    bool at_end = false;
    while (raw_lines.size() < count) {
        // Resuming at `scanned` avoids searching the same bytes again when a long line spans
        // several chunks.
        qsizetype end = scanned;
        while (end < pending.size() && pending[end] != '\n' && pending[end] != '\r')
            ++end;
        scanned = end;
        // A CR as the last byte read may be the first half of CR LF: read on before taking the line.
        const bool found =
            end < pending.size() && (pending[end] == '\n' || end + 1 < pending.size() || at_end);
        if (found) {
            raw_lines.append(pending.first(end));
            // CR LF counts as one line end: in "a\r\nb" the end is at 1 and two bytes are skipped,
            // leaving "b". Skipping one would produce an extra empty line.
            const qsizetype skip =
                pending[end] == '\r' && end + 1 < pending.size() && pending[end + 1] == '\n' ? 2 : 1;
            pending.remove(0, end + skip);
            scanned = 0;
            continue;
        }
        if (at_end) {
            // The last line may lack a line end and is still taken. A file that ends in LF leaves
            // nothing pending here, so no empty line is added.
            if (!pending.isEmpty())
                raw_lines.append(pending);
            break;
        }
        // Reading stops once `count` lines are found, so a large table costs only as many chunks
        // as its first lines need.
        const QByteArray chunk = file.read(64 * 1024);
        // A failed read also returns an empty array, so the error has to be tested before
        // emptiness is taken as the end of the file.
        if (file.error() != QFileDevice::NoError) {
            read.error = u"cannot read %1: %2"_s.arg(file_path, file.errorString());
            return read;
        }
        // The loop runs once more after this, now able to accept a CR as the final byte or a last
        // line without an end.
        if (chunk.isEmpty())
            at_end = true;
        pending.append(chunk);
    }

    for (qsizetype i = 0; i < raw_lines.size(); ++i) {
        const QByteArray &bytes = raw_lines[i];
        std::optional<QString> text = decode_windows_1252(bytes);
        if (!text) {
            // Decoding reports only that it failed, so the bytes are walked again to find the
            // first one without a character. The position in the message counts from 0, the line
            // from 1.
            qsizetype position = 0;
            while (position < bytes.size() && windows_1252_char(static_cast<unsigned char>(bytes[position])))
                ++position;
            const QString hex = QString::number(static_cast<unsigned char>(bytes.at(position)), 16).toUpper();
            read.error = u"cannot decode byte 0x%1 at position %2 of line %3 as windows-1252"_s.arg(hex)
                             .arg(position)
                             .arg(i + 1);
            return read;
        }
        read.lines.append(std::move(*text));
    }
    return read;
}

// Names printed as a set: {'a', 'b'}, in the order they were met.
QString name_set_text(const QStringList &names)
{
    QStringList quoted;
    quoted.reserve(names.size());
    for (const QString &name : names)
        quoted.append(u'\'' + name + u'\'');
    return u'{' + quoted.join(u", "_s) + u'}';
}

// A score is printed as a whole number until an overlap bonus makes it a real, which then always shows
// a decimal point: 20, 21.6, 12.0.
QString score_text(double score, bool real)
{
    // Without an overlap bonus a score is a sum of tens and fives, so the cast to an integer loses
    // nothing.
    if (!real)
        return QString::number(static_cast<qint64>(score));
    // Plain digits up to 10^16, exponent form beyond; a score with a bonus is always above 1.
    if (std::abs(score) >= 1e16)
        return QString::number(score, 'g', QLocale::FloatingPointShortest);
    // The shortest form prints 12 without a point, so ".0" is added below; 21.6 already has one
    // and stays as it is.
    QString text = QString::number(score, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.'))
        text += u".0"_s;
    return text;
}

QString result_text(const DetectionResult &result)
{
    // The three values go into one arg call, so a "%1" inside a value is not taken for a
    // placeholder. A missing binding key prints as ''.
    return u"('%1', '%2', '%3')"_s.arg(result.file_type, result.confidence,
                                       result.binding_key.value_or(QString()));
}

// State shared by the whole process. The optional tells "not tried yet" from "tried and found
// nothing", so a missing file is looked for and reported once, not at every detection. The default
// name is relative to the working directory.
struct FingerprintDatabase {
    QString file = u"file_type_fingerprints.json"_s;
    std::optional<ordered_json> database; // no value until the first load of the run
};

FingerprintDatabase &fingerprint_database()
{
    static FingerprintDatabase state;
    return state;
}

// The lower-cased names of one list of a fingerprint, without repeats, in order of appearance.
// An absent list is empty; a list that is not a list or a name that is not a text is an error.
struct Names {
    QStringList names;
    QString error;
};

// `what` names the list in error messages. A null `list` means the member is absent, which is
// allowed and gives no names.
Names lowered_names(const ordered_json *list, const QString &what)
{
    Names result;
    if (!list)
        return result;
    if (!list->is_array()) {
        result.error = u"%1 is not a list"_s.arg(what);
        return result;
    }
    // The set answers whether a name was met, while the list keeps the order for printing. Points
    // are given per name, so "Level" and "level" must not count twice.
    QSet<QString> seen;
    for (const ordered_json &name : *list) {
        if (!name.is_string()) {
            result.error = u"a name in %1 is not a text"_s.arg(what);
            return result;
        }
        QString lowered = QString::fromStdString(name.get<std::string>()).toLower();
        if (!seen.contains(lowered)) {
            seen.insert(lowered);
            result.names.append(std::move(lowered));
        }
    }
    return result;
}

// Returns a pointer into `object`, or null when there is no such member; it is valid only as long
// as the object is unchanged.
const ordered_json *member(const ordered_json &object, const char *name)
{
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

// With `error` set, the other fields hold whatever had been added up so far and are not to be
// used.
struct Score {
    double value = 0;
    bool real = false; // an overlap bonus was added
    QString confidence = none;
    QString error;
};

// Scores one fingerprint against the file's lower-cased column set, printing what it found.
Score score_fingerprint(const QString &file_key, const ordered_json &fingerprint,
                        const QSet<QString> &columns)
{
    Score score;
    if (!fingerprint.is_object()) {
        score.error = u"the fingerprint of %1 is not an object"_s.arg(file_key);
        return score;
    }

    const Names unique =
        lowered_names(member(fingerprint, "unique_columns"), u"\"unique_columns\" of "_s + file_key);
    if (!unique.error.isEmpty()) {
        score.error = unique.error;
        return score;
    }
    QStringList unique_matches;
    for (const QString &name : unique.names) {
        if (columns.contains(name))
            unique_matches.append(name);
    }
    if (!unique_matches.isEmpty()) {
        // Each unique column found is worth 10 points, and a single one is enough for high
        // confidence. Two matches give 20.
        score.value += 10.0 * double(unique_matches.size());
        score.confidence = high;
        print_line(u"  Found unique columns for %1: %2"_s.arg(file_key, name_set_text(unique_matches)));
    }

    const QString combinations_what = u"\"distinctive_combinations\" of "_s + file_key;
    if (const ordered_json *combinations = member(fingerprint, "distinctive_combinations")) {
        if (!combinations->is_array()) {
            score.error = combinations_what + u" is not a list"_s;
            return score;
        }
        for (const ordered_json &combination : *combinations) {
            // A combination that is not itself a list is reported as an error by lowered_names.
            const Names combo = lowered_names(&combination, u"a combination of "_s + combinations_what);
            if (!combo.error.isEmpty()) {
                score.error = combo.error;
                return score;
            }
            // An empty combination is present in every file: it adds nothing but still lifts the confidence.
            const bool present = std::all_of(combo.names.cbegin(), combo.names.cend(),
                                             [&](const QString &name) { return columns.contains(name); });
            // A combination counts in full or not at all: with three names it adds 15 when all are
            // present and nothing when one is missing.
            if (!present)
                continue;
            score.value += 5.0 * double(combo.names.size());
            // Raises the confidence only from `none`, so unique columns found earlier keep it at
            // high.
            if (score.confidence == none)
                score.confidence = medium;
            print_line(
                u"  Found distinctive combination for %1: %2"_s.arg(file_key, name_set_text(combo.names)));
        }
    }

    const Names all = lowered_names(member(fingerprint, "all_columns"), u"\"all_columns\" of "_s + file_key);
    if (!all.error.isEmpty()) {
        score.error = all.error;
        return score;
    }
    // An empty list would make the ratio below a division by zero.
    if (!all.names.isEmpty()) {
        qsizetype shared = 0;
        for (const QString &name : all.names) {
            if (columns.contains(name))
                ++shared;
        }
        const double ratio = double(shared) / double(all.names.size());
        // More than half of the listed columns must be shared for a bonus, which is at most 2.
        // Nine of ten add 1.8 and, without stronger evidence, give low confidence. Six of ten add
        // 1.2 but leave the confidence at `none`. Five of ten add nothing.
        if (ratio > 0.5) {
            score.value += ratio * 2;
            // Marks the score as fractional so that score_text prints a decimal point even when
            // the sum is whole.
            score.real = true;
            if (score.confidence == none && ratio > 0.8)
                score.confidence = low;
        }
    }
    return score;
}

} // namespace

DetectionResult no_match_result()
{
    return {u"unknown"_s, none, std::nullopt};
}

// Only the last extension goes: "a.b.txt" gives "a.b". A name whose last dot is its first or final
// character, such as ".txt" or "armor.", is kept whole.
QString file_base_name(const QString &file_path)
{
    const QString name = last_path_component(file_path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 && dot < name.size() - 1 ? name.first(dot) : name;
}

// The reference points into the shared state and stays valid until reset_fingerprint_database
// destroys the document.
const ordered_json &load_fingerprint_database()
{
    FingerprintDatabase &state = fingerprint_database();
    if (state.database)
        return *state.database;

    // Whatever happens below, this run keeps what it found now: an empty database after any failure.
    state.database = ordered_json::object();
    if (!QFileInfo::exists(state.file)) {
        print_line(u"Fingerprint database not found at "_s + state.file);
        return *state.database;
    }
    JsonFileRead read = read_json_document(state.file);
    if (!read.document) {
        print_line(u"Error loading fingerprint database: "_s + read.error);
    } else if (!read.document->is_object()) {
        print_line(
            u"Error loading fingerprint database: the top level of %1 is not an object"_s.arg(state.file));
    } else {
        state.database = std::move(read.document);
        print_line(u"Loaded fingerprint database with %1 file types"_s.arg(state.database->size()));
    }
    return *state.database;
}

void reset_fingerprint_database(const QString &fingerprint_file)
{
    FingerprintDatabase &state = fingerprint_database();
    state.file = fingerprint_file;
    // The next load reads from the new path. References obtained from load_fingerprint_database
    // before this call must no longer be used.
    state.database.reset();
}

// Compares the set of names in the header line with each fingerprint and returns the highest
// score. An unreadable file or a malformed fingerprint is printed and becomes no match, so the
// caller can go on to the header patterns.
DetectionResult detect_by_column_fingerprint(const QString &file_path)
{
    const ordered_json &database = load_fingerprint_database();
    if (database.empty())
        return no_match_result();

    const auto failed = [](const QString &error) {
        print_line(u"Error in column fingerprint detection: "_s + error);
        return no_match_result();
    };

    const LinesRead read = read_first_lines(file_path, 1);
    if (!read.error.isEmpty())
        return failed(read.error);
    // `header` is a view into `read`, which therefore has to stay alive while the columns are
    // collected. Trimming the line also removes tabs at its ends, so empty columns there
    // disappear.
    const QStringView header = read.lines.isEmpty() ? QStringView() : trimmed_white(read.lines.first());
    if (header.isEmpty())
        return no_match_result();

    // As a set it ignores column order and repeats; the count printed below is of distinct names.
    QSet<QString> columns;
    for (QStringView field : header.split(u'\t')) {
        const QStringView name = trimmed_white(field);
        if (!name.isEmpty())
            columns.insert(name.toString().toLower());
    }
    if (columns.isEmpty())
        return no_match_result();
    print_line(u"Analyzing file columns: %1 columns found"_s.arg(columns.size()));

    // The best score starts at 0 and must be exceeded, so a fingerprint that earned no points
    // cannot win, even if an empty combination gave it a confidence.
    std::optional<QString> best_match;
    Score best;
    // ordered_json iterates in the order of the file, which makes the outcome of a tie repeatable.
    for (auto it = database.begin(); it != database.end(); ++it) {
        const QString file_key = QString::fromStdString(it.key());
        Score score = score_fingerprint(file_key, it.value(), columns);
        // One malformed fingerprint ends the whole search, even when an earlier one was already in
        // the lead.
        if (!score.error.isEmpty())
            return failed(score.error);
        // Strictly greater: on a tie the fingerprint listed first keeps the lead.
        if (score.value > best.value) {
            best_match = file_key;
            best = std::move(score);
        }
    }

    if (!best_match || best.value <= 0)
        return no_match_result();
    print_line(u"Best column-based match: %1 (score: %2, confidence: %3)"_s.arg(
        *best_match, score_text(best.value, best.real), best.confidence));
    // The database key serves both as the file type and as the key for finding a binding.
    return {*best_match, best.confidence, *best_match};
}

// Tries the cheapest and surest evidence first and returns at the first hit: exact name, name
// without extension, column fingerprints, header patterns. The file is not opened when either name
// step succeeds.
DetectionResult detect_file_type(const QString &file_path)
{
    const QString file_name = last_path_component(file_path).toLower();
    for (const KnownFile &row : known_files) {
        if (row.file_name == file_name)
            return {row.file_type.toString(), high, row.binding_key.toString()};
    }

    // Catches known tables under another extension: "Armor.bak" is reduced to "armor" and matches
    // with medium confidence. "armor.txt.bak" is reduced to "armor.txt" and does not match.
    const QString base_name = file_base_name(file_path).toLower();
    for (const KnownFile &row : known_files) {
        if (row.file_name.chopped(4) == base_name)
            return {row.file_type.toString(), medium, row.binding_key.toString()};
    }

    print_line(u"Filename detection failed for %1, trying column-based detection..."_s.arg(file_name));
    const DetectionResult by_columns = detect_by_column_fingerprint(file_path);
    // The test is on confidence, not on the type: a best match resting on a small overlap alone
    // names a type but has confidence `none`, and is passed over here.
    if (by_columns.confidence != none) {
        print_line(u"Column-based detection successful: "_s + result_text(by_columns));
        return by_columns;
    }

    // The header patterns read the file afresh; a file that cannot be read here is silently no match.
    const LinesRead read = read_first_lines(file_path, 3);
    if (!read.error.isEmpty())
        return no_match_result();
    // all_of is true for an empty list, so a file without lines also returns below and does not
    // reach lines.first().
    const bool all_empty = std::all_of(read.lines.cbegin(), read.lines.cend(),
                                       [](const QString &line) { return trimmed_white(line).isEmpty(); });
    if (all_empty)
        return no_match_result();
    // Only the first line is searched for patterns; the other two just show that the file is not
    // blank. If the first line is blank and a later one is not, the split gives one empty field,
    // which matches nothing.
    const QStringView header = trimmed_white(read.lines.first());
    // The leftmost field that contains a pattern decides; the order of the patterns matters only
    // within one field. "Treasure Class 1" gives treasure_data. No binding key is set, as these
    // types are broad groups and not single tables.
    for (QStringView field : header.split(u'\t')) {
        const QString lowered = field.toString().toLower();
        for (const HeaderPattern &row : common_patterns) {
            if (lowered.contains(row.pattern))
                return {row.file_type.toString(), low, std::nullopt};
        }
    }
    return no_match_result();
}

/*
 * Applies one of six arithmetic actions to table cells and hands the results back as a list of
 * changes, so the table itself is not written here. One path takes loose cells with their texts.
 * The other takes target columns and a condition, whose mask picks the rows. Both turn a cell into
 * a CellNumber, which keeps whole numbers apart from reals, and pass it to the same compute step,
 * which gives a rounded value or nothing. A cell reached twice builds on its recorded change, so
 * each path tracks where that change sits in the list.
 */
#include "table_math.h"

#include "condition_language.h"
#include "file_parser.h"
#include "number_syntax.h"
#include "utf8_text.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace {

// Wide enough for a signed or an unsigned 64-bit value plus or minus a 64-bit step, so compute can
// form the exact result first and check its range afterwards.
__extension__ typedef __int128 Wide;

enum class Action { Multiply, Divide, Add, Subtract, Increment, Decrement };

// The match is exact and case-sensitive. Any other text gives no value, which both callers treat
// as nothing to change rather than as an error.
std::optional<Action> action_of(QStringView text)
{
    if (text == u"multiply")
        return Action::Multiply;
    if (text == u"divide")
        return Action::Divide;
    if (text == u"add")
        return Action::Add;
    if (text == u"subtract")
        return Action::Subtract;
    if (text == u"increment")
        return Action::Increment;
    if (text == u"decrement")
        return Action::Decrement;
    return std::nullopt;
}

bool asks_operand(Action action)
{
    return action != Action::Increment && action != Action::Decrement;
}

// NaN counts as no operand. An infinite one passes, and compute drops whatever result is not
// finite.
bool is_numeric_operand(std::optional<double> operand)
{
    return operand && !std::isnan(*operand);
}

const QString kInvalidOperand = u"Invalid Operand"_s;
const QString kInvalidCondition = u"Invalid Condition"_s;

// Rounds to the nearest whole number, a value halfway between two going to the even one.
double round_half_even(double value)
{
    // Halves are exact in binary, so the comparison is reliable. 2.5 gives 2 * round(1.25) = 2,
    // and 3.5 gives 2 * round(1.75) = 4.
    if (std::fabs(value - std::trunc(value)) == 0.5)
        return 2.0 * std::round(value / 2.0);
    // std::round sends halves away from zero, but no half reaches this line.
    return std::round(value);
}

// A double holds 2^63 exactly but not the largest qint64, 2^63 - 1, so range checks on doubles
// compare with "below 2^63" rather than "at most the maximum".
constexpr double kTwoTo63 = 9223372036854775808.0;

/**
 * The result rule for `action` applied to x: a whole number, or no value when the result overflows
 * (the double-precision range, the 64-bit range of exact whole-number arithmetic, and with
 * `signed_range` any result beyond a signed 64-bit whole number). A whole result beyond the signed
 * range is kept as an integral real, which shows the same digits.
 */
std::optional<CellValue> compute(Action action, const CellNumber &x, double operand, bool signed_range)
{
    // These two ignore whatever operand was passed and step by 1.
    if (action == Action::Increment || action == Action::Decrement)
        operand = 1;
    const bool adds = action != Action::Multiply && action != Action::Divide;
    const bool negative = action == Action::Subtract || action == Action::Decrement;
    // The bound keeps the later cast to qint64 defined. Fractional, infinite or larger operands
    // take the double path instead.
    const bool whole_operand =
        std::isfinite(operand) && std::trunc(operand) == operand && std::fabs(operand) < kTwoTo63;
    if (adds && whole_operand && x.kind != CellNumber::Real) {
        // Whole numbers stay exact: no detour through a double.
        const Wide base = x.kind == CellNumber::Whole ? Wide(x.whole) : Wide(x.unsigned_whole);
        const Wide step = Wide(qint64(operand));
        const Wide result = negative ? base - step : base + step;
        // This limit holds whatever `signed_range` says. The unsigned 9223372036854775808 minus 1
        // fits and is kept, while 9223372036854775807 plus 1 gives no value.
        if (result < Wide(std::numeric_limits<qint64>::min()) ||
            result > Wide(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return CellValue(qint64(result));
    }
    // Multiplying and dividing always come this way, so whole numbers beyond 2^53 may lose their
    // last digits here.
    const double value = x.to_double();
    double computed = 0;
    switch (action) {
    case Action::Multiply:
        computed = value * operand;
        break;
    case Action::Divide:
        computed = value / operand;
        break;
    case Action::Add:
    case Action::Increment:
        computed = value + operand;
        break;
    case Action::Subtract:
    case Action::Decrement:
        computed = value - operand;
        break;
    }
    // Catches overflow as well as division by zero, which yields an infinity or NaN, and any
    // infinite x.
    if (!std::isfinite(computed))
        return std::nullopt;
    // Real results are rounded too: 5 / 2 = 2.5 becomes 2, and 7 / 2 = 3.5 becomes 4.
    const double rounded = round_half_even(computed);
    // The check must come before the cast, since converting a double outside the qint64 range is
    // undefined.
    if (rounded >= -kTwoTo63 && rounded < kTwoTo63)
        return CellValue(qint64(rounded));
    if (signed_range)
        return std::nullopt;
    return CellValue(rounded);
}

std::string utf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// Each kind goes out as its own JSON number type, so large whole numbers keep their digits in the
// debug line.
nlohmann::ordered_json number_json(const CellNumber &number)
{
    switch (number.kind) {
    case CellNumber::Whole:
        return number.whole;
    case CellNumber::UnsignedWhole:
        return number.unsigned_whole;
    case CellNumber::Real:
        break;
    }
    return number.real;
}

// Only the two types compute produces are written as numbers; anything else becomes null.
nlohmann::ordered_json cell_json(const CellValue &value)
{
    if (const auto *whole = std::get_if<qint64>(&value))
        return *whole;
    if (const auto *real = std::get_if<double>(&value))
        return *real;
    return nullptr;
}

QString record_line(const QString &text, const nlohmann::ordered_json &record)
{
    // The arguments ask for a single line with non-ASCII characters left unescaped. Invalid UTF-8
    // is replaced instead of making dump throw.
    return text + u' ' +
           QString::fromStdString(record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Collects the changed cells, each once with its latest value, in the order first changed.
class Changes {
public:
    // Keeps a reference, so the vector must outlive this object, and nothing else may remove or
    // reorder its entries while `index_` holds positions in it.
    explicit Changes(std::vector<MathCellChange> &changes) : changes_(changes) {}

    // The pointer leads into the vector, so it may dangle after a `set` that appends. Use it
    // before the next `set`.
    const MathCellChange *find(qsizetype row, qsizetype column) const
    {
        const auto it = index_.find({row, column});
        return it == index_.end() ? nullptr : &changes_[it->second];
    }

    void set(qsizetype row, qsizetype column, CellValue value)
    {
        // The text is made first, because `value` is moved from below.
        QString text = cell_text(value);
        // One lookup serves both cases. The size before the append is the position the new entry
        // will take.
        const auto [it, inserted] = index_.try_emplace({row, column}, changes_.size());
        if (inserted) {
            changes_.push_back({row, column, std::move(value), std::move(text)});
            return;
        }
        changes_[it->second].value = std::move(value);
        changes_[it->second].text = std::move(text);
    }

private:
    std::vector<MathCellChange> &changes_;
    // Maps a row and column pair to the position of its entry in `changes_`.
    std::map<std::pair<qsizetype, qsizetype>, size_t> index_;
};

/** The cell of `column` at `row` read as a number (cell_number), made without a value where it can be. */
std::optional<CellNumber> column_number(const TableColumn &column, qsizetype row)
{
    // A cell that is not of its column's own kind cannot be read through the typed accessors
    // below, so it goes through its general value.
    if (!column.holds_own_kind(row))
        return cell_number(column.value(row));
    CellNumber number;
    switch (column.kind()) {
    case ColumnKind::Int:
        number.whole = column.whole_at(row);
        return number;
    case ColumnKind::UInt:
        // Follows the same rule as cell_number: an unsigned value that fits qint64 becomes a plain
        // whole number, and only larger ones stay unsigned.
        if (column.unsigned_at(row) <= quint64(std::numeric_limits<qint64>::max())) {
            number.whole = qint64(column.unsigned_at(row));
        } else {
            number.kind = CellNumber::UnsignedWhole;
            number.unsigned_whole = column.unsigned_at(row);
        }
        return number;
    case ColumnKind::Float:
        if (std::isnan(column.real_at(row)))
            return std::nullopt;
        number.kind = CellNumber::Real;
        number.real = column.real_at(row);
        return number;
    case ColumnKind::Bool:
        return std::nullopt;
    case ColumnKind::Text:
        break;
    }
    // A text cell counts as a number when its text reads as one, just as in cell_number.
    return read_number(text_from_utf8(column.utf8_at(row)));
}

} // namespace

double CellNumber::to_double() const
{
    // Whole numbers beyond 2^53 are rounded to a nearby double: 9007199254740993 becomes
    // 9007199254740992.
    switch (kind) {
    case Whole:
        return double(whole);
    case UnsignedWhole:
        return double(unsigned_whole);
    case Real:
        break;
    }
    return real;
}

// Whole-number texts get the narrowest exact form that holds them: signed 64-bit, then unsigned
// 64-bit, then a real. Texts that are not numbers, and those spelling infinity or NaN, give no
// value.
std::optional<CellNumber> read_number(QStringView text)
{
    const TextNumber number = parse_text_number(text);
    CellNumber result;
    switch (number.kind) {
    case TextNumber::NotANumber:
        return std::nullopt;
    case TextNumber::Real:
        // The decimal forms hold no "n": only "inf", "infinity" and "nan" do.
        if (text.contains(u'n', Qt::CaseInsensitive))
            return std::nullopt;
        result.kind = CellNumber::Real;
        result.real = number.real;
        return result;
    case TextNumber::Whole:
        break;
    }
    const char *begin = number.whole_text.data();
    const char *end = begin + number.whole_text.size();
    // When the number is out of range, from_chars reports an error and leaves its target
    // unchanged, so the next form can be tried on the same digits.
    if (std::from_chars(begin, end, result.whole).ec == std::errc()) {
        result.kind = CellNumber::Whole;
        return result;
    }
    // Takes 9223372036854775808 up to 18446744073709551615. A negative number too small for qint64
    // has no unsigned form and goes on to the real.
    if (*begin != '-' && std::from_chars(begin, end, result.unsigned_whole).ec == std::errc()) {
        result.kind = CellNumber::UnsignedWhole;
        return result;
    }
    // Digits beyond double precision are lost here, and from now on compute treats the number as a
    // real.
    result.kind = CellNumber::Real;
    result.real = ascii_to_double(begin, end);
    return result;
}

// Reads a stored value by its type, handing texts to read_number so that a text "12" and a whole
// 12 act alike.
std::optional<CellNumber> cell_number(const CellValue &value)
{
    CellNumber result;
    if (const auto *text = std::get_if<QString>(&value))
        return read_number(*text);
    if (const auto *whole = std::get_if<qint64>(&value)) {
        result.whole = *whole;
        return result;
    }
    if (const auto *unsigned_whole = std::get_if<quint64>(&value)) {
        // Reducing fitting values to qint64 gives equal numbers the same kind, whichever type they
        // were stored in.
        if (*unsigned_whole <= quint64(std::numeric_limits<qint64>::max())) {
            result.whole = qint64(*unsigned_whole);
        } else {
            result.kind = CellNumber::UnsignedWhole;
            result.unsigned_whole = *unsigned_whole;
        }
        return result;
    }
    // NaN is treated as no number. An infinite real passes, unlike the text "inf", but compute
    // then gives no result for it.
    if (const auto *real = std::get_if<double>(&value); real && !std::isnan(*real)) {
        result.kind = CellNumber::Real;
        result.real = *real;
        return result;
    }
    return std::nullopt; // no value, a truth value
}

bool is_math_action(QStringView action)
{
    return action_of(action).has_value();
}

// Only actions that need an operand have a prompt: "multiply" gives the title "Multiply Column"
// and the label "Enter value to multiply:", while "increment" gives none.
std::optional<MathPrompt> math_operand_prompt(QStringView action)
{
    const std::optional<Action> known = action_of(action);
    if (!known || !asks_operand(*known))
        return std::nullopt;
    // A known action is never an empty text, so taking its first character below is valid.
    const QString name = action.toString();
    return MathPrompt{name.front().toUpper() + name.sliced(1) + u" Column"_s,
                      u"Enter value to "_s + name + u':'};
}

QString math_status_name(MathStatus status)
{
    switch (status) {
    case MathStatus::Ok:
        return u"ok"_s;
    case MathStatus::InvalidCondition:
        return u"invalid_condition"_s;
    case MathStatus::NotBooleanMask:
        return u"not_boolean_mask"_s;
    case MathStatus::InvalidOperand:
        return u"invalid_operand"_s;
    }
    return u"ok"_s;
}

// Works on the given texts alone. Cells without a text or whose text is no number are passed over.
// A cell listed twice is changed twice but reported once: "5" incremented twice gives a single
// change to 7.
MathOutcome apply_math_to_cells(QStringView action, std::optional<double> operand,
                                const std::vector<SelectedCell> &cells)
{
    MathOutcome outcome;
    const std::optional<Action> known = action_of(action);
    if (!known)
        return outcome;
    // Checked before the loop, so a refused operand comes back with no changes.
    if (asks_operand(*known) && !is_numeric_operand(operand)) {
        outcome.status = MathStatus::InvalidOperand;
        outcome.message = MathMessage{kInvalidOperand, u"Operand must be numeric."_s};
        return outcome;
    }
    const double value = asks_operand(*known) ? *operand : 1;
    // Here dividing by zero turns every numeric cell into 0, whereas apply_conditional_math
    // refuses such an operand.
    const bool divide_by_zero = *known == Action::Divide && value == 0;

    Changes changes(outcome.changes);
    for (const SelectedCell &cell : cells) {
        if (!cell.text)
            continue;
        const MathCellChange *earlier = changes.find(cell.row, cell.column);
        // The recorded text stands in for the original one, so a repeated cell continues from its
        // last result.
        const std::optional<CellNumber> x = read_number(earlier ? earlier->text : *cell.text);
        if (!x)
            continue;
        if (divide_by_zero) {
            changes.set(cell.row, cell.column, CellValue(qint64(0)));
            continue;
        }
        // Without the signed limit, a product such as 5e18 * 4 is kept as the real 2e19. When
        // compute gives nothing, the cell gets no new change.
        if (std::optional<CellValue> result = compute(*known, *x, value, false))
            changes.set(cell.row, cell.column, std::move(*result));
    }
    return outcome;
}

// Evaluates the condition on the stored kinds first, and reads the columns as numbers only if that
// matched no row. Only the first evaluation can set an error status; a failure in the second
// leaves a debug line and the mask that matches nothing.
ConditionMask condition_mask(const TableData &table, const QString &condition)
{
    ConditionMask result;
    const QString trimmed = condition.trimmed();
    const Condition parsed = Condition::parse(trimmed);
    ConditionEvaluation first = parsed.evaluate(table, ConditionReading::StoredKinds);
    if (first.outcome != ConditionEvaluation::Outcome::Mask) {
        const bool failed = first.outcome == ConditionEvaluation::Outcome::Failed;
        result.status = failed ? MathStatus::InvalidCondition : MathStatus::NotBooleanMask;
        result.message =
            MathMessage{kInvalidCondition, failed ? u"Could not evaluate condition: "_s + trimmed
                                                  : u"Condition did not produce a boolean mask."_s};
        return result;
    }
    result.debug_lines.push_back(record_line(
        u"Mask computed:"_s,
        {{"dtype", "bool"}, {"true_count", first.true_count}, {"total_rows", table.row_count()}}));
    result.mask = std::move(first.mask);
    result.true_count = first.true_count;
    // One match is enough to settle it: the two readings are never combined.
    if (result.true_count > 0)
        return result;

    // Columns loaded as texts (any empty cell makes one) compare their numbers the second time.
    ConditionEvaluation second = parsed.evaluate(table, ConditionReading::Numbers);
    if (second.outcome != ConditionEvaluation::Outcome::Mask) {
        const QString error = second.outcome == ConditionEvaluation::Outcome::NotBoolean
                                  ? u"Condition did not produce a boolean mask."_s
                                  : second.error;
        result.debug_lines.push_back(u"Coerced evaluation failed: "_s + error);
        return result; // no row matches
    }
    // The second mask replaces the first even when it matches nothing either.
    result.mask = std::move(second.mask);
    result.true_count = second.true_count;
    nlohmann::ordered_json referenced = nlohmann::ordered_json::array();
    for (const QString &name : referenced_columns(trimmed, table))
        referenced.push_back(utf8(name));
    result.debug_lines.push_back(record_line(
        u"Coerced mask computed:"_s, {{"referenced_cols", referenced}, {"true_count", result.true_count}}));
    return result;
}

// Runs in a fixed order: log the request, evaluate the condition once, then for each valid target
// read the matching cells, check the operand and record the results. Because the mask is computed
// beforehand from the unchanged table, changes to one column cannot alter which rows later columns
// use.
MathOutcome apply_conditional_math(const TableData &table, const ConditionalMathRequest &request)
{
    MathOutcome outcome;
    const QString condition = request.condition.trimmed();
    if (condition.isEmpty() || request.operation.isEmpty())
        return outcome;

    {
        nlohmann::ordered_json indices = nlohmann::ordered_json::array();
        nlohmann::ordered_json names = nlohmann::ordered_json::array();
        for (const int index : request.target_columns) {
            indices.push_back(index);
            // Out-of-range indices stay in the logged index list but have no name, so the two
            // lists can differ in length.
            if (index >= 0 && index < table.column_count())
                names.push_back(utf8(table.column_name(index)));
        }
        const nlohmann::ordered_json record = {
            {"condition", utf8(condition)},
            {"operation", utf8(request.operation)},
            {"operand", request.operand ? nlohmann::ordered_json(*request.operand) : nullptr},
            {"target_columns_indices", std::move(indices)},
            {"target_columns_names", std::move(names)},
        };
        outcome.debug_lines.push_back(record_line(u"Conditional math invoked:"_s, record));
    }
    // Leaves before the condition is evaluated, so an invalid condition is not reported for a
    // table without rows.
    if (table.row_count() == 0)
        return outcome; // nothing can match, and nothing is shown

    // Drops the changes gathered so far but keeps the debug lines, so the log still shows how far
    // the request got.
    auto refuse = [&outcome](MathStatus status, const QString &title, const QString &text) {
        outcome.status = status;
        outcome.message = MathMessage{title, text};
        outcome.changes.clear();
        return outcome;
    };

    ConditionMask selected = condition_mask(table, condition);
    outcome.debug_lines += selected.debug_lines;
    if (selected.status != MathStatus::Ok)
        return refuse(selected.status, selected.message->title, selected.message->text);
    const std::vector<bool> mask = std::move(selected.mask);
    const qsizetype matching = selected.true_count;

    // An unknown operation is not refused: each valid column is still read and logged, then
    // skipped.
    const std::optional<Action> action = action_of(request.operation);
    // Targets listed twice are changed twice: the second pass reads the first one's results, found
    // through where each row's change was put.
    std::unordered_map<qsizetype, std::vector<qint32>> change_at;
    // The check waits for the first valid column, after that column's debug line. With no valid
    // target the operand is never looked at.
    bool operand_checked = false;
    for (const int column : request.target_columns) {
        if (column < 0 || column >= table.column_count())
            continue;
        const TableColumn &cells = table.column_cells(column);
        std::vector<qint32> *changed = nullptr;
        if (const auto it = change_at.find(column); it != change_at.end())
            changed = &it->second;
        // Only matching rows are read: the others are neither counted nor changed.
        std::vector<std::optional<CellNumber>> numbers(size_t(table.row_count()));
        qsizetype selected_non_na = 0;
        for (qsizetype row = 0; row < table.row_count(); ++row) {
            if (!mask[size_t(row)])
                continue;
            // -1 marks a row with no change yet in this column. With column 2 listed twice and
            // "multiply" by 3, a 4 becomes 12 in the first pass, and the second reads 12 and
            // leaves a single change to 36.
            const qint32 earlier = changed ? (*changed)[size_t(row)] : -1;
            numbers[size_t(row)] = earlier >= 0 ? cell_number(outcome.changes[size_t(earlier)].value)
                                                : column_number(cells, row);
            if (numbers[size_t(row)])
                ++selected_non_na;
        }
        outcome.debug_lines.push_back(record_line(u"Applying '%1' to column"_s.arg(request.operation),
                                                  {{"column_index", column},
                                                   {"column_name", utf8(table.column_name(column))},
                                                   {"selected_non_na", selected_non_na}}));
        if (!operand_checked) {
            // Checked once, before anything is written, so a refused operand changes nothing.
            operand_checked = true;
            if (action && asks_operand(*action) && !is_numeric_operand(request.operand))
                return refuse(MathStatus::InvalidOperand, kInvalidOperand, u"Operand must be numeric."_s);
            // Dereferencing is valid because a divide without an operand has already returned
            // above.
            if (action == Action::Divide && *request.operand == 0)
                return refuse(MathStatus::InvalidOperand, kInvalidOperand, u"Cannot divide by zero."_s);
        }
        if (!action)
            continue;

        if (!changed) {
            // References to unordered_map elements survive rehashing, so this pointer stays good
            // for the rest of the pass.
            changed = &change_at[column];
            changed->assign(size_t(table.row_count()), -1);
        }
        nlohmann::ordered_json examples = nlohmann::ordered_json::array();
        // The fallback serves increment and decrement; the other actions were refused above if
        // they had no operand.
        const double operand = request.operand.value_or(1);
        for (qsizetype row = 0; row < table.row_count(); ++row) {
            const std::optional<CellNumber> &x = numbers[size_t(row)];
            if (!mask[size_t(row)] || !x)
                continue;
            // The signed limit applies here, so 5e18 * 4 leaves the cell as it is, where
            // apply_math_to_cells would keep the result.
            std::optional<CellValue> result = compute(*action, *x, operand, true);
            if (!result)
                continue; // overflow leaves the cell as it is
            // The log shows at most three pairs of old and new values for each column pass.
            if (examples.size() < 3)
                examples.push_back({number_json(*x), cell_json(*result)});
            QString text = cell_text(*result);
            // A reference into the position list, so the assignment further down records where the
            // new change was put.
            qint32 &at = (*changed)[size_t(row)];
            if (at >= 0) {
                outcome.changes[size_t(at)].value = std::move(*result);
                outcome.changes[size_t(at)].text = std::move(text);
                continue;
            }
            // Must be taken before the append, while the size still equals the new entry's
            // position.
            at = qint32(outcome.changes.size());
            outcome.changes.push_back({row, column, std::move(*result), std::move(text)});
        }
        // `updated_rows` is the number of rows the condition matched, including those whose cell
        // held no number or whose result was dropped.
        outcome.debug_lines.push_back(record_line(
            u"Applied operation stats:"_s, {{"updated_rows", matching}, {"example_before_after", examples}}));
    }
    return outcome;
}

// Any bytes as a condition, evaluated over a table holding every kind of cell, and as the text of a
// selected cell: reading and evaluating either fail cleanly or give one truth value per row, and
// arithmetic only ever writes whole numbers into cells that read as numbers.

#include "condition_language.h"
#include "file_parser.h"
#include "table_math.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

// Aborts instead of using assert, so a broken rule stops the fuzzer in builds with NDEBUG too.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Built on the first call and shared by every later input, so no run may alter what the next one
// sees; const keeps it so.
const TableData &table()
{
    static const TableData fixture = [] {
        const QStringList columns = {QStringLiteral("name"),   QStringLiteral("lvl"),  QStringLiteral("hp"),
                                     QStringLiteral("ratio"),  QStringLiteral("flag"), QStringLiteral("huge"),
                                     QStringLiteral("max hp"), QStringLiteral("and")};
        // Listed row by row: 24 values under 8 columns make 3 rows, so a new column needs one more
        // value in each row. The qint64 limits in lvl and 1e308 in ratio strain the arithmetic:
        // 1e308 times 3.5 is beyond what a double can hold.
        std::vector<CellValue> cells = {
            QStringLiteral("Imp"),
            qint64(3),
            QStringLiteral("10"),
            0.5,
            true,
            quint64(18446744073709551615u),
            QStringLiteral("1e3"),
            qint64(-1),
            QStringLiteral("\U0001F600"),
            qint64(std::numeric_limits<qint64>::max()),
            QString(),
            -2.5,
            false,
            quint64(1),
            Missing(),
            qint64(0),
            QString(),
            qint64(std::numeric_limits<qint64>::min()),
            QStringLiteral("1_000"),
            1e308,
            Missing(),
            quint64(2),
            QStringLiteral("007"),
            Missing(),
        };
        return TableData(columns, std::move(cells));
    }();
    return fixture;
}

// A whole number cell written by arithmetic shows as plain digits.
void check_change(const MathCellChange &change)
{
    check(change.text == cell_text(change.value));
    check(std::holds_alternative<qint64>(change.value) || std::holds_alternative<double>(change.value));
    const std::optional<CellNumber> number = read_number(change.text);
    // A double passes only when its text has neither a point nor an exponent; a text such as 12.5
    // or 1e+20 aborts.
    check(number.has_value() && !change.text.contains(u'.') && !change.text.contains(u'e'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Bytes that are not valid UTF-8 become replacement characters, so every input yields some
    // text.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const TableData &fixture = table();

    const Condition condition = Condition::parse(text);
    check(condition.is_valid() == condition.error().isEmpty());
    for (const ConditionReading reading : {ConditionReading::StoredKinds, ConditionReading::Numbers}) {
        const ConditionEvaluation evaluation = condition.evaluate(fixture, reading);
        switch (evaluation.outcome) {
        case ConditionEvaluation::Outcome::Mask: {
            check(condition.is_valid());
            check(qsizetype(evaluation.mask.size()) == fixture.row_count());
            qsizetype count = 0;
            for (const bool match : evaluation.mask)
                count += match ? 1 : 0;
            check(count == evaluation.true_count);
            break;
        }
        // An invalid condition must end up here, since the other two outcomes require a valid one.
        // A valid condition may land here too, so only the error text is checked.
        case ConditionEvaluation::Outcome::Failed:
            check(!evaluation.error.isEmpty());
            break;
        case ConditionEvaluation::Outcome::NotBoolean:
            check(condition.is_valid());
            break;
        }
    }

    const char *operations[] = {"increment", "divide", "multiply"};
    for (const char *operation : operations) {
        // The column list holds 9 and -1, which the eight-column table lacks, and column 1 twice;
        // the checks below accept changes only in the four that exist.
        const MathOutcome outcome = apply_conditional_math(
            fixture, {text, QString::fromLatin1(operation), 3.5, {1, 2, 3, 7, 9, -1, 1}});
        check(outcome.message.has_value() == (outcome.status != MathStatus::Ok));
        // A refused operation must leave nothing to apply, so even a partial list of changes
        // aborts.
        if (outcome.status != MathStatus::Ok)
            check(outcome.changes.empty());
        for (const MathCellChange &change : outcome.changes) {
            check(change.row >= 0 && change.row < fixture.row_count());
            check(change.column == 1 || change.column == 2 || change.column == 3 || change.column == 7);
            // Stricter than check_change, which also lets a double through.
            check(std::holds_alternative<qint64>(change.value));
            check_change(change);
        }
    }

    // Sets the bound below: text that reads as no number must give no change, while a number may
    // give one or none.
    const std::optional<CellNumber> number = read_number(text);
    for (const char *action : {"add", "divide", "decrement"}) {
        const MathOutcome outcome =
            apply_math_to_cells(QString::fromLatin1(action), 0.5, {{0, 0, text}, {0, 0, text}});
        check(outcome.status == MathStatus::Ok && !outcome.message);
        check(outcome.changes.size() <= (number ? 1u : 0u)); // one cell, listed twice
        for (const MathCellChange &change : outcome.changes)
            check_change(change);
    }
    return 0;
}

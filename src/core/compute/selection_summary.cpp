#include "selection_summary.h"

#include "column_letters.h"
#include "number_syntax.h"

#include <cmath>
#include <string>

using namespace Qt::StringLiterals;

namespace {

QString format_real(double value)
{
    if (std::isnan(value))
        return u"nan"_s;
    if (std::isinf(value))
        return value > 0 ? u"inf"_s : u"-inf"_s;
    return QString::number(value, 'g', 15);
}

} // namespace

QString current_cell_label(int row, int column, const QString &column_name)
{
    return u"%1%2 · %3"_s.arg(index_to_column_letters(column)).arg(row + 1).arg(column_name);
}

void SelectionSummary::add(QStringView text)
{
    ++count_;
    const TextNumber number = parse_text_number(text);
    if (number.kind == TextNumber::NotANumber)
        return;
    ++numbers_;
    if (number.kind == TextNumber::Whole) {
        bool fits = false;
        qint64 value = 0;
        try {
            size_t used = 0;
            value = std::stoll(number.whole_text, &used);
            fits = used == number.whole_text.size();
        } catch (const std::out_of_range &) {
        }
        qint64 sum = 0;
        if (exact_ && fits && !__builtin_add_overflow(whole_sum_, value, &sum)) {
            whole_sum_ = sum;
            return;
        }
        if (exact_) {
            exact_ = false;
            real_sum_ = double(whole_sum_);
        }
        real_sum_ +=
            ascii_to_double(number.whole_text.data(), number.whole_text.data() + number.whole_text.size());
        return;
    }
    if (exact_) {
        exact_ = false;
        real_sum_ = double(whole_sum_);
    }
    real_sum_ += number.real;
}

QString SelectionSummary::text() const
{
    QString line = u"Count: %1"_s.arg(count_);
    if (numbers_ == 0 || unread_ > 0)
        return line;
    const double sum = exact_ ? double(whole_sum_) : real_sum_;
    line += u" · Sum: "_s + (exact_ ? QString::number(whole_sum_) : format_real(sum));
    line += u" · Average: "_s + format_real(sum / double(numbers_));
    return line;
}

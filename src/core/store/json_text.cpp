#include "json_text.h"

#include "console.h"
#include "file_io.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// The subtype that marks a binary value as the digits of a whole number; JSON text never yields
// binary values, so no value read from a file can be mistaken for one.
constexpr std::uint64_t kept_digits_subtype = 0x57;

// Builds the document as the library's own reader does, but keeps the digits of whole numbers that
// do not fit 64 bits: the library reads those as reals and would give back rounded digits.
class DigitKeepingReader {
public:
    using number_integer_t = ordered_json::number_integer_t;
    using number_unsigned_t = ordered_json::number_unsigned_t;
    using number_float_t = ordered_json::number_float_t;
    using string_t = ordered_json::string_t;
    using binary_t = ordered_json::binary_t;

    explicit DigitKeepingReader(ordered_json &result) : dom_(result, false) {}

    bool null() { return dom_.null(); }
    bool boolean(bool value) { return dom_.boolean(value); }
    bool number_integer(number_integer_t value) { return dom_.number_integer(value); }
    bool number_unsigned(number_unsigned_t value) { return dom_.number_unsigned(value); }
    bool number_float(number_float_t value, const string_t &text)
    {
        if (text.find_first_of(".eE") == string_t::npos) {
            binary_t digits(std::vector<std::uint8_t>(text.begin(), text.end()), kept_digits_subtype);
            return dom_.binary(digits);
        }
        return dom_.number_float(value, text);
    }
    bool string(string_t &value) { return dom_.string(value); }
    bool binary(binary_t &value) { return dom_.binary(value); }
    bool start_object(std::size_t size) { return dom_.start_object(size); }
    bool key(string_t &value) { return dom_.key(value); }
    bool end_object() { return dom_.end_object(); }
    bool start_array(std::size_t size) { return dom_.start_array(size); }
    bool end_array() { return dom_.end_array(); }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string &token, const Exception &e)
    {
        return dom_.parse_error(position, token, e);
    }
    bool is_errored() const { return dom_.is_errored(); }

private:
    nlohmann::detail::json_sax_dom_parser<ordered_json> dom_;
};

void write_value(std::string &out, const ordered_json &value, int indent, int depth)
{
    if (is_kept_whole_number(value)) {
        const auto &digits = value.get_binary();
        out.append(digits.begin(), digits.end());
        return;
    }
    const bool is_object = value.is_object();
    if ((!is_object && !value.is_array()) || value.empty()) {
        // Scalars, `{}` and `[]` exactly as the library writes them.
        out += value.dump(-1, ' ', true, ordered_json::error_handler_t::strict);
        return;
    }
    const std::string inner(static_cast<std::size_t>(indent) * (depth + 1), ' ');
    out += is_object ? "{\n" : "[\n";
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first)
            out += ",\n";
        first = false;
        out += inner;
        if (is_object) {
            out += ordered_json(it.key()).dump(-1, ' ', true, ordered_json::error_handler_t::strict);
            out += ": ";
        }
        write_value(out, it.value(), indent, depth + 1);
    }
    out += '\n';
    out.append(static_cast<std::size_t>(indent) * depth, ' ');
    out += is_object ? '}' : ']';
}

// The parser's message without its "[json.exception.parse_error.101] " tag.
QString parse_error_text(QByteArrayView bytes)
{
    static constexpr QByteArrayView bom("\xEF\xBB\xBF");
    if (bytes.startsWith(bom))
        bytes = bytes.sliced(bom.size());
    try {
        const ordered_json parsed = ordered_json::parse(bytes.begin(), bytes.end());
        (void)parsed;
    } catch (const ordered_json::exception &e) {
        QString text = QString::fromUtf8(e.what());
        const qsizetype tag_end = text.startsWith(u'[') ? text.indexOf(u"] "_s) : -1;
        return tag_end >= 0 ? text.sliced(tag_end + 2) : text;
    } catch (...) {
    }
    return u"not a valid JSON document"_s;
}

} // namespace

QByteArray json_text(const ordered_json &document, int indent)
{
    // ensure_ascii escapes by code point in lower-case hexadecimal, so characters beyond the BMP come
    // out as surrogate pairs.
    std::string text;
    write_value(text, document, indent, 0);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

void append_json_string(std::string &out, std::string_view utf8)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    size_t plain_from = 0; // the start of the run of bytes written as they stand
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte >= 0x20 && byte != '"' && byte != '\\')
            continue;
        out.append(utf8.substr(plain_from, i - plain_from));
        plain_from = i + 1;
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
            break;
        }
    }
    out.append(utf8.substr(plain_from));
    out += '"';
}

bool is_kept_whole_number(const ordered_json &value)
{
    return value.is_binary() && value.get_binary().has_subtype() &&
           value.get_binary().subtype() == kept_digits_subtype;
}

void kept_whole_numbers_as_reals(ordered_json &value)
{
    if (is_kept_whole_number(value)) {
        const auto &digits = value.get_binary();
        const std::string text(digits.begin(), digits.end());
        value = std::strtod(text.c_str(), nullptr);
        return;
    }
    if (value.is_object() || value.is_array()) {
        for (auto &member : value)
            kept_whole_numbers_as_reals(member);
    }
}

std::optional<ordered_json> parse_json_text(QByteArrayView bytes, WholeNumbers whole_numbers)
{
    // Hand-edited files saved by some editors start with a byte order mark.
    static constexpr QByteArrayView bom("\xEF\xBB\xBF");
    if (bytes.startsWith(bom))
        bytes = bytes.sliced(bom.size());

    // The parser checks every string for well-formed UTF-8 (overlong forms, encoded surrogates and
    // unpaired \u surrogates included), and any byte above 0x7F outside a string is a syntax error,
    // so a document it accepts is valid UTF-8 throughout.
    if (whole_numbers == WholeNumbers::KeepDigits) {
        ordered_json value;
        DigitKeepingReader reader(value);
        bool parsed = false;
        try {
            parsed = ordered_json::sax_parse(bytes.begin(), bytes.end(), &reader);
        } catch (...) {
            parsed = false;
        }
        if (!parsed || reader.is_errored())
            return std::nullopt;
        return value;
    }
    ordered_json value = ordered_json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::optional<ordered_json> read_json_file(const QString &path)
{
    const FileBytes read = read_file_bytes(path);
    if (!read.bytes)
        return std::nullopt;
    return parse_json_text(*read.bytes);
}

bool write_json_file(const QString &path, const ordered_json &document)
{
    QByteArray bytes;
    try {
        bytes = json_text(document);
    } catch (const ordered_json::exception &) {
        return false;
    }

    return !replace_file_contents(path, bytes).has_value();
}

JsonFileRead read_json_document(const QString &path, WholeNumbers whole_numbers)
{
    JsonFileRead read;
    const FileBytes file = read_file_bytes(path);
    if (!file.bytes) {
        read.error = file.error;
        return read;
    }
    const QByteArray &bytes = *file.bytes;
    read.document = parse_json_text(bytes, whole_numbers);
    if (!read.document)
        read.error = parse_error_text(bytes);
    return read;
}

std::optional<QString> keep_unreadable_file(const QString &path, bool usable)
{
    if (usable)
        return std::nullopt;
    const FileBytes file = read_file_bytes(path);
    if (!file.bytes) {
        // Nothing there is nothing lost; anything else that cannot be read cannot be kept either.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return std::nullopt;
        return file.error;
    }
    if (file.bytes->isEmpty())
        return std::nullopt;
    const QString copy = path + u".unreadable"_s;
    if (const std::optional<WriteFailure> failure = replace_file_contents(copy, *file.bytes))
        return failure->reason;
    print_line(u"%1 could not be read; kept it as %2"_s.arg(path, copy));
    return std::nullopt;
}

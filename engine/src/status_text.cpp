/*
 * Words status messages for the user. A message's kind picks an entry of the status table, the
 * form picks one of that entry's templates, and Filler puts the message's values in place of the
 * fields in braces. One field may be a choice between two texts that are templates themselves, so
 * fill() and value() call each other. A kind without an entry gives an empty text rather than an
 * error.
 */
#include "tavlo/status_text.h"

#include <cstdint>
#include <string_view>

#include "output/result_files.h"
#include "status/status_table.h"

namespace tavlo {

namespace {

const status::TableEntry* EntryOf(StatusKind kind) {
    for (const status::TableEntry& entry : status::kTable) {
        if (entry.kind == kind) {
            return &entry;
        }
    }
    return nullptr;
}

std::string_view TemplateOf(const status::TableEntry& entry, StatusForm form) {
    switch (form) {
        case StatusForm::Dialog:
            return entry.text;
        case StatusForm::CommandLine:
            return entry.commandLine;
        case StatusForm::Label:
            return entry.label;
        case StatusForm::Nameless:
            return entry.nameless;
    }
    // Reached only by a value outside the listed forms, which then reads as the dialog's text.
    return entry.text;
}

std::string Gigabytes(long long bytes) {
    // Rounds to the nearest tenth of a decimal gigabyte: 1,960,000,000 bytes plus 50,000,000 make
    // 20 whole tenths, shown as "2.0 GB". `bytes` must not be negative, as the cast would make it
    // a huge count.
    const auto tenths = (static_cast<std::uint64_t>(bytes) + 50'000'000) / 100'000'000;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GB";
}

// Fills one message's template: a field is {name} or {name:field}, where the
// name is what the help calls it and the field where its value comes from.
class Filler {
public:
    // The message, the entry and the path wording are held by reference and must outlive the
    // filler; the outcome is its own.
    Filler(const StatusMessage& m, const status::TableEntry& entry, StatusForm form,
           const PathWording& path, std::string outcome)
        : m_(m), entry_(entry), form_(form), path_(path), outcome_(std::move(outcome)) {}

    // Copies the text between fields and replaces each field in one pass. Every '{' of a template
    // must have its '}'.
    std::string fill(std::string_view text) const {
        std::string filled;
        std::size_t at = 0;
        for (std::size_t open = text.find('{'); open != std::string_view::npos;
             open = text.find('{', at)) {
            const std::size_t close = text.find('}', open);
            filled += text.substr(at, open - at);
            std::string_view field = text.substr(open + 1, close - open - 1);
            if (const std::size_t colon = field.find(':'); colon != std::string_view::npos) {
                field = field.substr(colon + 1);
            }
            const std::string v = value(field);
            // The value goes in as it is and the search goes on in the template, so braces within
            // a path or a reason stay plain text.
            filled += v;
            at = close + 1;
            // A file without a role is named by its path alone.
            if (v.empty() && (field == "role" || field == "otherRole") && at < text.size() &&
                text[at] == ' ') {
                ++at;
            }
        }
        filled += text.substr(at);
        return filled;
    }

private:
    // The caller's wording of paths goes first; ShownPath() serves when none is set.
    [[nodiscard]] std::string shown(const std::string& path) const {
        return path_ ? path_(path) : ShownPath(path);
    }

    // Only the two short forms swap a role for its label wording; a role without one stays as it
    // is.
    [[nodiscard]] std::string role(const std::string& role) const {
        if (form_ == StatusForm::Label || form_ == StatusForm::Nameless) {
            for (const status::LabelWording& w : status::kLabelWording) {
                if (w.text == role) {
                    return std::string(w.label);
                }
            }
        }
        return role;
    }

    [[nodiscard]] std::string value(std::string_view field) const {
        // Tested before the fixed names, so an entry's choice wins over a field of the same name.
        // The chosen text may hold fields of its own, but not this one, or the filling would never
        // end.
        if (field == entry_.choiceField) {
            const auto& choices =
                form_ == StatusForm::CommandLine ? entry_.commandLineChoices : entry_.choices;
            return fill(choices[m_.alternative ? 1 : 0]);
        }
        if (field == "role") {
            return role(m_.file.role);
        }
        if (field == "path") {
            return shown(m_.file.path);
        }
        if (field == "otherRole") {
            return role(m_.other.role);
        }
        if (field == "otherPath") {
            return shown(m_.other.path);
        }
        if (field == "files") {
            std::string list;
            for (const StatusFile& f : m_.files) {
                // Files are parted by ", " and a role leads its path only where there is one:
                // "input a.fa, b.fa" when the second has none.
                list += (list.empty() ? "" : ", ") +
                        (f.role.empty() ? std::string() : role(f.role) + " ") + shown(f.path);
            }
            return list;
        }
        if (field == "line") {
            return std::to_string(m_.line);
        }
        if (field == "taxon") {
            return m_.taxon;
        }
        if (field == "otherTaxon") {
            return m_.otherTaxon;
        }
        if (field == "reason") {
            return m_.reason;
        }
        if (field == "value") {
            // Goes through ShownPath() directly, so the caller's wording of paths does not touch
            // it.
            return ShownPath(m_.value);
        }
        if (field == "model") {
            return m_.model;
        }
        if (field == "number") {
            return std::to_string(m_.number);
        }
        if (field == "otherNumber") {
            return std::to_string(m_.otherNumber);
        }
        if (field == "max") {
            return std::to_string(kMaxDecimalPlaces);
        }
        if (field == "needed") {
            // The same member that "number" prints plainly, read here as bytes; "available" does
            // likewise with the other number.
            return Gigabytes(m_.number);
        }
        if (field == "available") {
            return Gigabytes(m_.otherNumber);
        }
        if (field == "outcome") {
            return outcome_;
        }
        // An unknown name comes back in its braces, so that a mistyped field shows in the text
        // instead of vanishing.
        return "{" + std::string(field) + "}";
    }

    const StatusMessage& m_;
    const status::TableEntry& entry_;
    StatusForm form_;
    const PathWording& path_;
    std::string outcome_;
};

std::string Filled(const StatusMessage& message, StatusForm form, const PathWording& path,
                   const std::string& outcome) {
    const status::TableEntry* entry = EntryOf(message.kind);
    if (entry == nullptr) {
        return {};
    }
    return Filler(message, *entry, form, path, outcome).fill(TemplateOf(*entry, form));
}

}  // namespace

std::string ShownPath(const std::string& path) { return NamedFile{{}, path}.shown(); }

// Passes an empty outcome, so a field for it leaves nothing behind.
std::string MessageText(const StatusMessage& message, StatusForm form, const PathWording& path) {
    return Filled(message, form, path, {});
}

std::string OutcomeText(const ProcessResult& result, StatusForm form, const PathWording& path) {
    std::string additions;
    for (const StatusMessage& addition : result.additions) {
        additions += MessageText(addition, form, path);
    }
    // A text with a place for its additions takes them there, without the
    // space that leads each.
    const status::TableEntry* entry = EntryOf(result.outcome.kind);
    // The dialog's template decides for all forms, so an entry with this field there needs it in
    // its other templates too, or the additions do not show in them.
    if (entry != nullptr && entry->text.find("{outcome}") != std::string_view::npos) {
        // An empty text is passed as it is, since substr(1) on it would throw.
        return Filled(result.outcome, form, path,
                      additions.empty() ? additions : additions.substr(1));
    }
    // Here the additions follow the outcome, each bringing its own leading space.
    return MessageText(result.outcome, form, path) + additions;
}

std::string WarningsText(const ProcessResult& result, StatusForm form) {
    std::string text;
    for (const StatusMessage& warning : result.warnings) {
        // The line break goes before each warning but the first, so the text does not end with
        // one.
        text += (text.empty() ? "" : "\n") + MessageText(warning, form);
    }
    return text;
}

bool ShownAsIs(StatusKind kind) {
    const status::TableEntry* entry = EntryOf(kind);
    // A kind without an entry counts as not shown as is.
    return entry != nullptr && entry->shownAsIs;
}

bool HasTexts(StatusKind kind) { return EntryOf(kind) != nullptr; }

}  // namespace tavlo

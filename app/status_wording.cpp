#include "status_wording.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QTextLayout>
#include <algorithm>
#include <utility>

namespace {

// The requests that close Tavlo's own refusals, in the fewest clear words.
const std::pair<QLatin1StringView, QLatin1StringView> kShortWording[] = {
    {QLatin1StringView("Please check the name and press 'Process' button again."),
     QLatin1StringView("Check the name and press Process again.")},
    {QLatin1StringView("Please choose another name and press 'Process' button again."),
     QLatin1StringView("Choose another name and press Process again.")},
    {QLatin1StringView("Please choose different files and press 'Process' button again."),
     QLatin1StringView("Choose different files and press Process again.")},
    {QLatin1StringView("Please correct it and press 'Process' button again."),
     QLatin1StringView("Correct it and press Process again.")},
    {QLatin1StringView("p-distances file"), QLatin1StringView("p-dist file")},
    {QLatin1StringView("is not a file and may have received part of its result."),
     QLatin1StringView("may hold part of its result.")},
};

const QString kEllipsis = QStringLiteral("\u2026");

// Longest first, so that a name inside another (the matrix file inside the
// statistics file) is not taken for part of it.
QStringList PathsInText(const QStringList& names) {
    QStringList paths;
    for (const QString& name : names) {
        paths << name;
    }
    if (names.size() == 3) {
        paths << names.at(2) + QStringLiteral("_stat.txt");
    }
    paths.removeAll(QString());
    std::sort(paths.begin(), paths.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return paths;
}

QString Marker(qsizetype i) { return QStringLiteral("\u0001%1\u0001").arg(i); }

// The paths stand aside while the wording changes, so that no wording is
// looked for inside a path, nor a shorter path inside a longer one.
QString MarkPaths(QString text, const QStringList& paths) {
    for (qsizetype i = 0; i < paths.size(); ++i) {
        text.replace(paths.at(i), Marker(i));
    }
    return text;
}

QString WithNames(QString text, const QStringList& shown) {
    for (qsizetype i = 0; i < shown.size(); ++i) {
        text.replace(Marker(i), shown.at(i));
    }
    return text;
}

}  // namespace

bool FitsStatusLabel(const QString& text, const QFont& font, const QSize& room) {
    const QFontMetrics metrics(font);
    int lines = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(room.width());
            if (line.naturalTextWidth() > room.width()) {
                layout.endLayout();
                return false;
            }
            ++lines;
        }
        layout.endLayout();
    }
    return lines * metrics.lineSpacing() <= room.height();
}

QString StatusLabelText(const QString& status, bool succeeded, const QStringList& names,
                        const QFont& font, const QSize& room) {
    const bool ownRefusal =
        !succeeded && std::none_of(names.begin(), names.end(),
                                   [](const QString& name) { return name.isEmpty(); });
    if (!ownRefusal) {
        return status;
    }
    const QStringList paths = PathsInText(names);
    QString text = MarkPaths(status, paths);
    for (const auto& [wordy, brief] : kShortWording) {
        text.replace(wordy, brief);
    }
    QStringList baseNames;
    for (const QString& path : paths) {
        baseNames << QFileInfo(path).fileName();
    }
    QString shown = WithNames(text, baseNames);
    if (FitsStatusLabel(shown, font, room)) {
        return shown;
    }
    // Long base names give up their middles, a little more each time.
    const QFontMetrics metrics(font);
    for (int width = room.width(); width > 0; width -= std::max(room.width() / 8, 1)) {
        QStringList elided;
        for (const QString& name : baseNames) {
            elided << metrics.elidedText(name, Qt::ElideMiddle, width);
        }
        shown = WithNames(text, elided);
        if (FitsStatusLabel(shown, font, room)) {
            return shown;
        }
    }
    // Nothing else is left to shorten: the end goes.
    qsizetype low = 0;
    qsizetype high = shown.size();
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (FitsStatusLabel(shown.left(mid) + kEllipsis, font, room)) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return shown.left(low) + kEllipsis;
}

// The status label's wording of a status text. The label has room for three
// lines of the dialog font, while Tavlo's own refusals name whole paths and
// can run to five. The label shows those with the files' base names and short
// wording, and shortens names further only where that still does not fit;
// the dialog keeps the full text beside it. The seven texts for missing names
// and the success text are shown as they are.
#pragma once

#include <QFont>
#include <QSize>
#include <QString>
#include <QStringList>

// True when text, wrapped at word boundaries as the label wraps it, fits room.
bool FitsStatusLabel(const QString& text, const QFont& font, const QSize& room);

// The label's wording of the status text of a run with these three names.
QString StatusLabelText(const QString& status, bool succeeded, const QStringList& names,
                        const QFont& font, const QSize& room);

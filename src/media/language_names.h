// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>

namespace orvela {

// The two-letter ISO 639-1 code of a language written as a media file or a file name writes
// it: "fr", "fre", "fra", "French", "français", "VF" all give "fr"; "en", "eng", "English",
// "anglais" give "en". Case does not matter. The empty text for anything that names no known
// language ("und", "", "sdh", "2").
QString language_code(const QString& word);

// The language's name in French, capitalised as a label starts ("Anglais"); a language
// missing from the table keeps the media player's English name. The empty text for no
// language (AnyLanguage, C).
QString french_language_name(QLocale::Language language);

// The same from anything language_code() reads ("fre", "English", "VF"); the empty text
// when the word names no language.
QString french_language_name(const QString& word);

} // namespace orvela
